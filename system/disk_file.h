// Files addressed by GBK paths. Paths are converted to the file system's encoding (UTF-8 on Linux) only
// where a file is opened, searched or a folder made. Contents are written as raw bytes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vd {

// A non-zero value names an open file; 0 is no file.
using FileHandle = int;

// Modes: 1 read, 2 write, 3 read/write (existing files only); 4 write, emptied or created (rewrite);
// 5 write, 6 read/write (created when missing, contents kept). The position starts at 0 in every mode.
// Share 1-4 are accepted; share 1 (others may read and write) takes no lock. 3 (others may read) takes a
// shared flock, 2 and 4 an exclusive one; these locks are advisory: they refuse other openers that lock,
// this process included, not programs that never lock. Any refusal gives 0, and a refused rewrite leaves
// the contents alone. The open never waits: a folder, a pipe or a socket at the path is refused. Handles
// are numbered upwards from a thread-safe table and not reused, so a stale handle names no file rather
// than another one.
FileHandle open_disk_file(std::string_view path, int mode = 3, int share = 1);

// A file created anew for writing (share as in open_disk_file). Whatever already has the name (a file, a
// folder, a link wherever it points, a pipe) is refused with name_taken set: it is never opened, emptied
// or followed, and two writers can never share a file this way. Other refusals (a missing folder, no
// permission, a path no file can have) leave name_taken false.
struct NewDiskFile {
  FileHandle file = 0;
  bool name_taken = false;
};
NewDiskFile create_new_disk_file(std::string_view path, int share = 1);

// Writes the texts at the current position with one system call. On a regular file they arrive whole or
// not at all as far as the system allows: when the kernel takes only part of them (a full disk, a file
// size limit), that part is cut off again, the position put back and false returned; nothing is written
// after a part in a second call, where a death between the calls would leave it torn. What remains is a
// death inside the call itself: Linux copies a write into the file a page (4 KiB) at a time and stops
// between pages when the process is being killed, so a write that spans a page boundary can be left in
// part by SIGKILL (or any signal that kills by default); one within a page cannot. On other files (a
// device) a partial write is continued. False, and nothing written, when any write fails or for a handle
// that is not open.
bool write_file_text(FileHandle file, std::string_view text);
bool write_file_text(FileHandle file, std::initializer_list<std::string_view> texts);

// The whole of the regular file at path, or nullopt when the path names none (a link is not followed; a
// folder, pipe or device is refused without waiting for it), when it cannot be read, or when it holds more
// than max_bytes.
std::optional<std::string> read_regular_file(std::string_view path, std::size_t max_bytes);
// Every byte written is in the file afterwards. A handle that is not open is ignored.
void close_disk_file(FileHandle file);

// True when a file or folder matches; "*" and "?" are wildcards in the last level. A path that ends with
// the separator matches nothing.
bool path_exists(std::string_view path);
// Creates exactly this folder; false when it exists, its parent is missing or the system refuses.
bool make_one_directory(std::string_view path);
// The folder that holds the running program, without a trailing separator.
std::string program_directory();

// The platform's path separator as text ("/" here).
const std::string& path_separator();
// GBK path to the file system's encoding; a GB18030 four-byte sequence in it (utf8_to_gbk_extended) is read
// as the character it stands for.
std::string native_path(std::string_view gbk_path);

}  // namespace vd
