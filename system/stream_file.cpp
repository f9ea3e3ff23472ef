/*
 * Writes a run's output straight to a descriptor: standard output, which is never closed, or a
 * file that create opens and empties. Ownership moves with the object: the moved-from side gets -1
 * and no ownership, so only one object ever closes a descriptor.
 */
#include "system/stream_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vd {

StreamFile::StreamFile() : fd_(STDOUT_FILENO) {}

Result<StreamFile> StreamFile::create(const std::string& native_path) {
  int fd;
  do {
    fd = ::open(native_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {errno_code(errno), std::strerror(errno), StreamFile(-1)};
  return StreamFile(fd);
}

StreamFile::~StreamFile() { close(); }

StreamFile::StreamFile(StreamFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

StreamFile& StreamFile::operator=(StreamFile&& other) noexcept {
  if (this != &other) {
    // Releases the descriptor held before taking the other's; the self-check keeps a self-move
    // from closing its own.
    close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

bool StreamFile::write_all(std::string_view text) {
  if (fd_ < 0) return false;
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void StreamFile::close() {
  if (owned_ && fd_ >= 0) ::close(fd_);  // the bytes are with the kernel already
  fd_ = -1;
  owned_ = false;
}

}  // namespace vd
