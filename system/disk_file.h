// Files addressed by GBK paths. Paths are converted to the file system's encoding (UTF-8 on Linux) only
// where a file is opened, searched or a folder made. Contents are written as raw bytes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "system/result.h"

namespace vd {

// A non-zero value names an open file; 0 is no file.
using FileHandle = int;

// How a file is opened: what the handle may do, and what becomes of a missing or an existing file. The
// position starts at 0 in every access, appending ones included.
enum class FileAccess {
  read,                  // existing files only
  write,                 // existing files only, contents kept
  read_write,            // existing files only, contents kept
  rewrite,               // write; created when missing, emptied when present
  write_or_create,       // write; created when missing, contents kept
  read_write_or_create,  // created when missing, contents kept
};

// What others may do with the file while this handle is open. Only others_read_write takes no lock;
// others_read takes a shared flock, others_write and nothing an exclusive one. These locks are advisory:
// they refuse other openers that lock, this process included, not programs that never lock.
enum class FileShare {
  others_read_write,
  others_write,
  others_read,
  nothing,
};

// Opens the file at path. Any refusal is an error (not_found for a missing file that the access does not
// create, not_regular for a folder, a pipe or a socket, refused for the rest, a lock included; the
// message is the system's reason, UTF-8) with the handle 0, and a refused rewrite leaves the contents
// alone. The open never waits: a folder, a pipe or a socket at the path is refused. Handles are numbered
// upwards from a thread-safe table and not reused, so a stale handle names no file rather than another
// one.
Result<FileHandle> open_disk_file(std::string_view path, FileAccess access = FileAccess::read_write,
                                  FileShare share = FileShare::others_read_write);
// The same with the system's documented numbers: mode 1 to 6 in the order of FileAccess, share 1 to 4 in
// the order of FileShare; a number out of range, like any refusal, gives 0.
FileHandle open_disk_file(std::string_view path, int mode, int share = 1);

// A file created anew for writing. Whatever already has the name (a file, a folder, a link wherever it
// points, a pipe) is refused with name_taken: it is never opened, emptied or followed, and two writers can
// never share a file this way. Other refusals (a missing folder, no permission, a path no file can have)
// give another code. The handle is 0 on failure.
Result<FileHandle> create_new_disk_file(std::string_view path,
                                        FileShare share = FileShare::others_read_write);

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

// The whole of the regular file at path. An error when the path names none (not_found when nothing has
// the name, not_regular for a link, which is not followed, or a folder, pipe or device, which is refused
// without waiting for it), when it cannot be read (refused, read_failed), or when it holds more than
// max_bytes (too_large). Messages are one line, UTF-8.
Result<std::string> read_regular_file(std::string_view path, std::size_t max_bytes);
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
