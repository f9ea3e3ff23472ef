#include "system/disk_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "text/encoding.h"

namespace vd {

namespace {

// Owns one descriptor; closing it also drops any lock taken on it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);  // the bytes are with the kernel already; nothing to report to
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Handles are numbered upwards and not reused before the counter wraps, so a stale handle names no file
// rather than a newer one. A writer holds the descriptor by shared_ptr, so a close on another thread
// cannot hand its descriptor number to a different file in the middle of a write.
class HandleTable {
 public:
  FileHandle add(std::shared_ptr<Descriptor> file) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (;;) {
      next_ = next_ == INT_MAX ? 1 : next_ + 1;
      if (files_.find(next_) == files_.end()) break;
    }
    files_.emplace(next_, std::move(file));
    return next_;
  }
  std::shared_ptr<Descriptor> find(FileHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second;
  }
  std::shared_ptr<Descriptor> remove(FileHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(handle);
    if (it == files_.end()) return nullptr;
    std::shared_ptr<Descriptor> file = std::move(it->second);
    files_.erase(it);
    return file;
  }

 private:
  std::mutex mutex_;
  FileHandle next_ = 0;
  std::map<FileHandle, std::shared_ptr<Descriptor>> files_;
};

HandleTable& handle_table() {
  static HandleTable table;
  return table;
}

// A GBK path as the file system spells it; false for a path that no file can have.
bool to_native(std::string_view gbk_path, std::string& native) {
  if (gbk_path.empty() || gbk_path.find('\0') != std::string_view::npos) return false;
  native = native_path(gbk_path);
  return !native.empty();
}

int open_flags(FileAccess access) {
  switch (access) {
    case FileAccess::read:
      return O_RDONLY;
    case FileAccess::write:
      return O_WRONLY;
    case FileAccess::read_write:
      return O_RDWR;
    case FileAccess::rewrite:
      return O_WRONLY | O_CREAT;  // emptied only once the lock is held
    case FileAccess::write_or_create:
      return O_WRONLY | O_CREAT;
    case FileAccess::read_write_or_create:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// Only others_read_write takes no lock. The rest are advisory flock locks, which hold against every
// opener that locks (this process included), not against programs that never lock.
int lock_operation(FileShare share) {
  switch (share) {
    case FileShare::others_read_write:
      return 0;
    case FileShare::others_read:
      return LOCK_SH;
    case FileShare::others_write:
    case FileShare::nothing:
      return LOCK_EX;
  }
  return 0;
}

// The error of a failed system call, by its errno.
template <typename T>
Result<T> system_error(int error, T fallback = T()) {
  return Result<T>(errno_code(error), std::strerror(error), std::move(fallback));
}

Result<FileHandle> no_file(ErrorCode code, std::string message) { return {code, std::move(message), 0}; }

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The texts in one writev (joined first when there are more than writev is given here); a call
// interrupted before it wrote anything is made again. The bytes written, or -1 on an error.
ssize_t write_once(int fd, std::initializer_list<std::string_view> texts) {
  constexpr std::size_t kMaxPieces = 8;
  std::string joined;
  iovec pieces[kMaxPieces];
  std::size_t count = 0;
  if (texts.size() > kMaxPieces) {
    for (std::string_view text : texts) joined += text;
    pieces[count++] = {joined.data(), joined.size()};
  } else {
    for (std::string_view text : texts) pieces[count++] = {const_cast<char*>(text.data()), text.size()};
  }
  ssize_t n;
  do {
    n = ::writev(fd, pieces, static_cast<int>(count));
  } while (n < 0 && errno == EINTR);
  return n;
}

// Writes what a partial write left of the texts, from the byte `done` on.
bool write_rest(int fd, std::initializer_list<std::string_view> texts, std::size_t done) {
  for (std::string_view text : texts) {
    if (done >= text.size()) {
      done -= text.size();
      continue;
    }
    if (!write_all(fd, text.data() + done, text.size() - done)) return false;
    done = 0;
  }
  return true;
}

// Opens without following a link at the last level and without waiting (a pipe with no other end, a
// device); the descriptor is put back to blocking use afterwards. -1 on failure, errno kept.
int open_without_waiting(const std::string& native, int flags) {
  int fd;
  do {
    fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Takes the share lock on a fresh descriptor; false when another opener's lock refuses it.
bool take_share_lock(int fd, FileShare share) {
  const int operation = lock_operation(share);
  if (operation == 0) return true;
  int result;
  do {
    result = ::flock(fd, operation | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool has_wildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// Length of the UTF-8 character that starts with this byte; stray bytes count alone.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// "*" matches any run of characters, "?" exactly one (a whole UTF-8 character); every other byte, "["
// and "\" included, matches only itself.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      const std::size_t step = utf8_length(static_cast<unsigned char>(name[n]));
      n = std::min(name.size(), n + step);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      resume += utf8_length(static_cast<unsigned char>(name[resume]));
      n = std::min(name.size(), resume);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

class DirectoryReader {
 public:
  explicit DirectoryReader(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~DirectoryReader() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool any_entry_matches(const std::string& folder, std::string_view pattern) {
  DirectoryReader reader(folder);
  if (reader.get() == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(reader.get());
    if (entry == nullptr) return false;  // the end, or a read error: nothing more matches
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (wildcard_match(pattern, name)) return true;
  }
}

}  // namespace

Result<FileHandle> open_disk_file(std::string_view path, FileAccess access, FileShare share) {
  std::string native;
  if (!to_native(path, native)) return no_file(ErrorCode::refused, "no file can have this name");

  int fd;
  do {
    fd = ::open(native.c_str(), open_flags(access) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return system_error<FileHandle>(errno);
  auto file = std::make_shared<Descriptor>(fd);

  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error<FileHandle>(errno);
  if (S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
    return no_file(ErrorCode::not_regular, "not a file");
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
    return system_error<FileHandle>(errno);
  if (!take_share_lock(fd, share)) return no_file(ErrorCode::refused, "locked by another opener");
  if (access == FileAccess::rewrite && S_ISREG(info.st_mode)) {
    int result;
    do {
      result = ::ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return system_error<FileHandle>(errno);
  }
  return handle_table().add(std::move(file));
}

FileHandle open_disk_file(std::string_view path, int mode, int share) {
  if (mode < 1 || mode > 6 || share < 1 || share > 4) return 0;
  return open_disk_file(path, static_cast<FileAccess>(mode - 1), static_cast<FileShare>(share - 1)).value();
}

Result<FileHandle> create_new_disk_file(std::string_view path, FileShare share) {
  std::string native;
  if (!to_native(path, native)) return no_file(ErrorCode::refused, "no file can have this name");
  // O_EXCL with O_CREAT refuses any name that exists, a link included (whatever it points at).
  const int fd = open_without_waiting(native, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return system_error<FileHandle>(errno);
  auto file = std::make_shared<Descriptor>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error<FileHandle>(errno);
  if (!S_ISREG(info.st_mode)) return no_file(ErrorCode::not_regular, "not a file");
  if (!take_share_lock(fd, share)) return no_file(ErrorCode::refused, "locked by another opener");
  return handle_table().add(std::move(file));
}

bool write_file_text(FileHandle file, std::string_view text) { return write_file_text(file, {text}); }

bool write_file_text(FileHandle file, std::initializer_list<std::string_view> texts) {
  const std::shared_ptr<Descriptor> open_file = handle_table().find(file);
  if (open_file == nullptr) return false;
  const int fd = open_file->get();

  std::size_t total = 0;
  for (std::string_view text : texts) total += text.size();
  if (total == 0) return true;

  // Where the call began, to put the position back, and the size, so that what a failed or partial write
  // left behind is cut off again rather than kept as a torn piece.
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  struct stat before {};
  const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);

  const ssize_t written = write_once(fd, texts);
  if (written >= 0 && static_cast<std::size_t>(written) == total) return true;
  if (!regular && written > 0 && write_rest(fd, texts, static_cast<std::size_t>(written))) return true;
  if (regular) {
    struct stat after {};
    if (::fstat(fd, &after) == 0 && after.st_size > before.st_size && start <= before.st_size) {
      while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
      }
    }
  }
  if (start >= 0) ::lseek(fd, start, SEEK_SET);
  return false;
}

Result<std::string> read_regular_file(std::string_view path, std::size_t max_bytes) {
  std::string native;
  if (!to_native(path, native)) return {ErrorCode::refused, "no file can have this name"};
  const int fd = open_without_waiting(native, O_RDONLY);
  if (fd < 0) return system_error<std::string>(errno);
  const Descriptor owner(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error<std::string>(errno);
  if (!S_ISREG(info.st_mode)) return {ErrorCode::not_regular, "not a file"};
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return {ErrorCode::too_large, "too large"};
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {ErrorCode::read_failed, std::strerror(errno)};
    if (n == 0) return data;
    if (static_cast<std::size_t>(n) > max_bytes - data.size())
      return {ErrorCode::too_large, "too large"};  // it grew meanwhile
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

void close_disk_file(FileHandle file) {
  // The descriptor closes when the last user lets go of it, which is here unless another thread is
  // writing to it at this moment.
  handle_table().remove(file);
}

bool path_exists(std::string_view path) {
  std::string native;
  if (!to_native(path, native)) return false;
  if (native.back() == '/') return false;

  const std::size_t slash = native.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(native) : std::string_view(native).substr(slash + 1);
  if (!has_wildcard(name)) {
    struct stat info {};
    return ::lstat(native.c_str(), &info) == 0;
  }
  std::string folder;
  if (slash == std::string::npos) {
    folder = ".";
  } else if (slash == 0) {
    folder = "/";
  } else {
    folder = native.substr(0, slash);
  }
  return any_entry_matches(folder, name);
}

bool make_one_directory(std::string_view path) {
  std::string native;
  if (!to_native(path, native)) return false;
  return ::mkdir(native.c_str(), 0777) == 0;
}

std::string program_directory() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<std::size_t>(n));
      const std::size_t slash = exe.rfind('/');
      if (slash == std::string::npos) return {};
      if (slash == 0) return path_separator();  // the root keeps its only separator
      return utf8_to_gbk_plain(std::string_view(exe).substr(0, slash));
    }
    if (buffer.size() >= (1u << 16)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

const std::string& path_separator() {
  static const std::string separator = "/";
  return separator;
}

std::string native_path(std::string_view gbk_path) { return gbk_extended_to_utf8(gbk_path); }

}  // namespace vd
