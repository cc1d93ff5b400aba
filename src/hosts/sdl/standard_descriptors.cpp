// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pc::sdl {

void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the ones below it are open by now.
    // Output descriptors read-only: a write to one fails as it would have on the closed
    // descriptor, so output asked for (--help) is known lost, not sent to /dev/null.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace pc::sdl
