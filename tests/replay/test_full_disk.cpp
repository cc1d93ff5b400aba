// SPDX-License-Identifier: GPL-2.0-or-later
// A recording onto a full disk: a tmpfs of its own, in a mount namespace of its own
// (where that cannot be made, a file size limit, RLIMIT_FSIZE, stands in for the full
// disk). The recording stops at a record boundary, says so once, and the game goes on;
// the file is whole records only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/session.h"
#include "replay/tap.h"
#include "replay/replay_support.h"
#include "rules/rules_version.h"

namespace {

int answer_key() { return 1; }
int key_byte() { return 'q'; }
std::uint64_t no_time() { return 0; }
long seconds() { return 1234567; }

// In the child: 0 when every check held, else the number of the check that failed.
int record_onto_a_full_disk(const std::string& dir, const std::string& said_path) {
  const std::string path = dir + "/full.skr";
  bool limited = false;
  if (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
      ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") == 0) {
    // One page of the two filled: the recording has 4096 bytes.
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::vector<char> page(4096, 'x');
    if (fd < 0 || ::write(fd, page.data(), page.size()) != 4096) return 10;
    ::close(fd);
  } else {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 11;
    limited = true;
  }
  // What the recorder says goes to a file outside.
  const int said = ::open(said_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(said, 2);
  std::string error;
  if (!replay::start_recording(path.c_str(), sk::rules_version, "2.0", error)) return 12;
  const pc::tap::live_keyboard live{answer_key, key_byte, no_time};
  // Far more than fits: keys, polls and clock readings, records of 1, 3 and 9 bytes.
  for (int i = 0; i < 4000; ++i) {
    replay::kbhit(live);
    replay::getch(live);
    if (i % 7 == 0) replay::clock(seconds);
  }
  replay::finish_recording(replay::end_reason::exit);
  std::vector<std::uint8_t> bytes;
  if (!replay::read_file(path.c_str(), bytes, error)) return 13;
  if (bytes.size() < 3000 || bytes.size() > 4096) return 14;
  replay::summary s;
  if (!replay::check_recording(bytes, sk::rules_version, s, error)) return 15;
  if (s.cut) return 16;  // a torn record
  std::printf("     the full disk: %s\n", limited ? "a file size limit (no mount namespace here)" : "a tmpfs of 8 KiB");
  std::fflush(stdout);
  return 0;
}

TEST(full_disk, the_recording_stops_at_a_record_boundary_and_says_so_once) {
  const std::string dir = replay_support::temp_path("full-disk");
  ::mkdir(dir.c_str(), 0700);
  const std::string said = replay_support::temp_path("full-disk-said.txt");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(record_onto_a_full_disk(dir, said));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
  const std::string text = replay_support::read_text(said);
  std::size_t lines = 0;
  for (std::size_t at = text.find("cannot write the recording"); at != std::string::npos;
       at = text.find("cannot write the recording", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << text;
}

}  // namespace
