// SPDX-License-Identifier: GPL-2.0-or-later
// A process of the real backend that dies of a signal gives its terminal back first and
// still dies of that very signal: real faults of the code (the fault comes back and the
// core shows where), signals sent to it, and, in the sanitized build, the sanitizer's
// own way of dying after its report.
#include "hosts/sdl/fatal_signals.h"
#include "hosts/sdl/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>

#include "hosts/sdl/child_on_pty.h"

#if defined(__SANITIZE_ADDRESS__)
#define SK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SK_TEST_SANITIZED 1
#endif
#endif

namespace {

using sk_test::pty_child;

enum class how { bad_store, trap, raise_it, kill_it };

struct fatal_case {
  const char* name;
  how way;
  int sig;
};

void provoke(how way, int sig) {
  switch (way) {
    case how::bad_store: {
      // An address no mapping holds (the first page is never mapped).
      volatile std::uintptr_t address = 64;
      *reinterpret_cast<volatile int*>(address) = 1;
      break;
    }
    case how::trap:
      __builtin_trap();
    case how::raise_it:
      std::raise(sig);
      break;
    case how::kill_it:
      ::kill(::getpid(), sig);
      break;
  }
}

void PrintTo(const fatal_case& c, std::ostream* os) { *os << c.name; }

class FatalSignal : public ::testing::TestWithParam<fatal_case> {};

TEST_P(FatalSignal, TerminalGivenBackThenDeadOfThatSignal) {
  const fatal_case c = GetParam();
  pty_child child;
  ASSERT_TRUE(child.ok());
  const auto result = child.run([&] {
    pc::sdl::install_fatal_signal_handlers();
    pc::sdl::terminal_start();
    if (sk_test::same_settings(child.now(), child.found())) ::_exit(sk_test::child_cannot_test);
    provoke(c.way, c.sig);
    ::_exit(99);  // still alive: the signal did not end it
  });
  ASSERT_TRUE(result.ended) << "the child did not die (a fault caught over and over?)";
  if (WIFEXITED(result.status) && WEXITSTATUS(result.status) == sk_test::child_cannot_test)
    GTEST_SKIP() << "the terminal was already started in this process";
  EXPECT_TRUE(sk_test::same_settings(child.now(), child.found())) << "the terminal was left in the game's mode";
#ifdef SK_TEST_SANITIZED
  if (c.sig == SIGSEGV || c.sig == SIGBUS || c.sig == SIGFPE) {
    // The sanitizer's own handler reports these and ends the program its own way.
    EXPECT_TRUE((WIFSIGNALED(result.status) && (WTERMSIG(result.status) == SIGSEGV || WTERMSIG(result.status) == SIGABRT)) ||
                (WIFEXITED(result.status) && WEXITSTATUS(result.status) != 0 && WEXITSTATUS(result.status) != 99));
    return;
  }
#endif
  ASSERT_TRUE(WIFSIGNALED(result.status)) << "exit status " << result.status;
  EXPECT_EQ(WTERMSIG(result.status), c.sig);
}

INSTANTIATE_TEST_SUITE_P(
    EndingSignals, FatalSignal,
    ::testing::Values(fatal_case{"store_to_unmapped_memory", how::bad_store, SIGSEGV},
                      fatal_case{"trap_instruction", how::trap, SIGILL},
                      fatal_case{"abort", how::raise_it, SIGABRT},
                      fatal_case{"raised_sigbus", how::raise_it, SIGBUS},
                      fatal_case{"sent_sigterm", how::kill_it, SIGTERM},
                      fatal_case{"sent_sigusr1", how::kill_it, SIGUSR1},
                      fatal_case{"sent_sigxcpu", how::kill_it, SIGXCPU},
                      fatal_case{"sent_realtime_signal", how::kill_it, 40}),
    [](const ::testing::TestParamInfo<fatal_case>& p) { return std::string(p.param.name); });

}  // namespace
