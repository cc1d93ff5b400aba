// SPDX-License-Identifier: GPL-2.0-or-later
// A stop and its continue are counted on the game's thread: every other thread the
// backend starts (the sound's, the one that wakes the event wait) keeps SIGTSTP and
// SIGCONT blocked, so the kernel hands them to the game's thread, whose sleep the
// handler cuts short before the deadline is looked at again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "pc/speaker.h"
#include "hosts/sdl/sdl_game_fixture.h"

namespace {

// The blocked-signals mask of one thread of this process, or 0 when it is gone.
unsigned long long blocked_of(const std::string& task) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

std::string name_of(const std::string& task) {
  std::ifstream comm("/proc/self/task/" + task + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

class SdlJobSignalThreads : public sdl_test::SdlGame {};

TEST_F(SdlJobSignalThreads, NoThreadButTheGamesTakesAStopOrAContinue) {
  pc::sound(440);  // the sound's thread
  pc::delay(80);   // a wait in SDL's event wait: the waking thread
  pc::nosound();
  pc::delay(5);
  const unsigned long long job = (1ull << (SIGTSTP - 1)) | (1ull << (SIGCONT - 1));
  const std::string self = std::to_string(syscall(SYS_gettid));
  int others = 0;
  DIR* tasks = opendir("/proc/self/task");
  ASSERT_NE(tasks, nullptr);
  while (dirent* d = readdir(tasks)) {
    const std::string task = d->d_name;
    if (task == "." || task == ".." || task == self) continue;
    ++others;
    EXPECT_EQ(blocked_of(task) & job, job) << "thread " << name_of(task) << " can take SIGTSTP or SIGCONT";
  }
  closedir(tasks);
  EXPECT_GE(others, 1) << "no thread besides the game's: nothing was checked";
}

}  // namespace
