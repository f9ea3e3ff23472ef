// The output file of one keyword: created anew when the keyword starts, closed when it ends. Owns its file
// handle; movable, not copyable.
//
// A file that is there already is never opened, emptied or shared, nor is a link or a pipe at the name
// followed: the keyword takes the next free name instead. Lines are GBK bytes written as they are, each
// followed by CR LF. A file that could not be created, or a line that could not be written, is remembered
// so that the run can report the keyword.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "collect/output/line_destination.h"
#include "system/disk_file.h"

namespace vd {

class KeywordOutput final : public LineDestination {
 public:
  // Names tried before a keyword gives up on finding a free one.
  static constexpr int kMaxNames = 1000;

  KeywordOutput() = default;
  // Creates exactly path (GBK), others allowed to read and write; not open when anything has that name.
  explicit KeywordOutput(std::string path);
  // Creates the first free one of path_for(1), path_for(2), ... (GBK paths); stops at the first refusal
  // that is not a taken name (a missing folder, no permission), or after kMaxNames names. path() is then
  // the first name.
  static KeywordOutput create_first_free(const std::function<std::string(int number)>& path_for);
  ~KeywordOutput() override;
  KeywordOutput(KeywordOutput&& other) noexcept;
  KeywordOutput& operator=(KeywordOutput&& other) noexcept;
  KeywordOutput(const KeywordOutput&) = delete;
  KeywordOutput& operator=(const KeywordOutput&) = delete;

  bool is_open() const { return file_ != 0; }
  const std::string& path() const override { return path_; }
  // line followed by CR LF, in one write: the line reaches the file whole or not at all, as far as
  // write_file_text can promise it. False, and the loss remembered, when it did not reach the file.
  bool write_line(std::string_view line);
  // text as it is, whole lines with their line ends, in one write; the loss remembered like a line's.
  bool write_lines(std::string_view text) override;
  // Each record in a write of its own, so that a full disk or a size limit keeps the records that fit.
  std::size_t write_records(const std::vector<std::string>& records) override;
  // True when the file did not open or a line was lost: the file does not hold what was collected.
  bool failed() const override { return !opened_ || lines_lost_; }
  void close();

 private:
  std::string path_;
  FileHandle file_ = 0;
  bool lines_lost_ = false;
  bool opened_ = false;  // the open succeeded; kept after close() so the outcome can still be read
};

}  // namespace vd
