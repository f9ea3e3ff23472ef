// A file that a whole run writes from its start to its end: a file the user named, or standard output.
// Owns its descriptor (never standard output's, which stays open); movable, not copyable.
//
// Unlike disk_file.h, the path is taken as the user typed it (the file system's encoding) and an existing
// file is emptied, as a command line's output file is. Writes go straight to the descriptor, unbuffered,
// so what was written is there even when the program ends abruptly.
#pragma once

#include <string>
#include <string_view>

#include "system/result.h"

namespace vd {

class StreamFile {
 public:
  // Standard output.
  StreamFile();
  // Creates the file, or empties the one there; a link is followed, as the user named it. The error's
  // message is the system's reason (UTF-8).
  static Result<StreamFile> create(const std::string& native_path);
  ~StreamFile();
  StreamFile(StreamFile&& other) noexcept;
  StreamFile& operator=(StreamFile&& other) noexcept;
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // False for a file that was moved from, or a failed create's stand-in.
  bool is_open() const { return fd_ >= 0; }
  // All of text, partial writes continued. False when some byte could not be written; what went out
  // before the failure stays (a stream cannot take it back).
  bool write_all(std::string_view text);

 private:
  explicit StreamFile(int fd) : fd_(fd), owned_(fd >= 0) {}
  void close();

  int fd_ = -1;
  bool owned_ = false;  // false for standard output
};

}  // namespace vd
