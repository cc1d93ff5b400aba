// SPDX-License-Identifier: GPL-2.0-or-later
// Standard descriptors that arrive closed are opened on /dev/null, so that the next file
// or socket gets a number of its own.
#include "hosts/sdl/standard_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool on_dev_null(int fd) {
  struct stat a{}, b{};
  // st_rdev identifies a device only for device files, hence the character device check first. A
  // closed descriptor fails fstat and gives false.
  return ::fstat(fd, &a) == 0 && ::stat("/dev/null", &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

TEST(SdlStandardDescriptors, ClosedOnesOpenOnDevNull) {
  const struct {
    const char* name;
    bool close_in, close_out, close_err;
  } cases[] = {{"stderr", false, false, true}, {"stdin", true, false, false},
               {"stdout and stderr", false, true, true}, {"all three", true, true, true}};
  for (const auto& c : cases) {
    // Each case closes descriptors in a child, so the test runner keeps its own. The child may
    // have no stderr left, so it reports through its exit code alone, and _exit keeps it from
    // running the parent's cleanup.
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (c.close_in) ::close(0);
      if (c.close_out) ::close(1);
      if (c.close_err) ::close(2);
      pc::sdl::open_missing_standard_descriptors();
      if ((c.close_in && !on_dev_null(0)) || (c.close_out && !on_dev_null(1)) || (c.close_err && !on_dev_null(2)))
        ::_exit(1);
      if (::fcntl(0, F_GETFD) < 0 || ::fcntl(1, F_GETFD) < 0 || ::fcntl(2, F_GETFD) < 0) ::_exit(2);
      // open returns the lowest free number, so a result above 2 proves that 0 to 2 are all taken.
      const int next = ::open("/dev/zero", O_RDONLY);
      ::_exit(next > 2 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code means something only if the child was not ended by a signal.
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << ": 1 not on /dev/null, 2 not open, 3 a new file took 0 to 2";
  }
}

}  // namespace
