// One destination for the lines of every keyword of a run: a file the user named, or standard output.
//
// Thread-safe: write_lines holds a lock for the whole text, so the pages of keywords collected at the
// same time may follow one another in any order but never mix inside one call.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "collect/output/line_destination.h"
#include "system/stream_file.h"

namespace vd {

class RunOutput final : public LineDestination {
 public:
  // Opens the file at native_path (the file system's encoding, as typed), creating it or emptying the
  // one there; "-" is standard output. name is what status texts call it (GBK).
  RunOutput(const std::string& native_path, std::string name);

  bool is_open() const { return file_.is_open(); }
  // Why the file did not open (the system's reason, UTF-8); empty when it did.
  const std::string& open_error() const { return open_error_; }

  bool write_lines(std::string_view text) override;
  bool failed() const override { return !file_.is_open() || lost_.load(); }
  const std::string& path() const override { return name_; }

 private:
  std::mutex mutex_;
  StreamFile file_;
  std::string open_error_;
  std::string name_;
  std::atomic<bool> lost_{false};
};

}  // namespace vd
