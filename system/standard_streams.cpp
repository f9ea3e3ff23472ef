#include "system/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vd {

void ignore_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

bool standard_stream_open(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

void plug_closed_standard_streams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (standard_stream_open(descriptor)) continue;
    // open gives the lowest free number, which is this one while the lower ones are open.
    const int fd = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (fd >= 0 && fd != descriptor) {
      ::dup2(fd, descriptor);
      ::close(fd);
    }
  }
}

}  // namespace vd
