// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal as the job-control handlers leave it: given back exactly as found (and
// keys typed to the game dropped) before a stop, taken again at the next wait after
// SIGCONT. And which TERM gets escape sequences.
#include "hosts/sdl/terminal.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include "hosts/sdl/child_on_pty.h"

namespace {

using sk_test::pty_child;
using sk_test::same_settings;

TEST(SdlTerminalOwnership, EscapeSequencesOnlyForANamedTerminal) {
  const struct {
    const char* term;
    bool escapes;
  } cases[] = {{nullptr, false}, {"", false}, {"dumb", false}, {"xterm", true}, {"screen-256color", true},
               {"linux", true}, {"dumber", true}};
  for (const auto& c : cases) EXPECT_EQ(pc::sdl::term_takes_escapes(c.term), c.escapes) << (c.term ? c.term : "unset");
}

TEST(SdlTerminalOwnership, StopGivesBackTheTerminalAsFoundAndContinueTakesItAgain) {
  pty_child child;
  ASSERT_TRUE(child.ok());
  const auto result = child.run([&] {
    // Exit codes: 1 the mode was not given back, 2 typed keys survived, 3 not taken again.
    pc::sdl::terminal_start();
    const termios raw = child.now();
    if (same_settings(raw, child.found())) ::_exit(sk_test::child_cannot_test);
    // Keys typed at the terminal that the game never read (it reads the window's).
    if (::write(child.master(), "ls\r", 3) != 3) ::_exit(4);
    ::usleep(20000);
    pc::sdl::terminal_release_for_stop();
    if (!same_settings(child.now(), child.found())) ::_exit(1);
    int waiting = -1;
    ::ioctl(STDIN_FILENO, FIONREAD, &waiting);
    if (waiting != 0) ::_exit(2);
    pc::sdl::terminal_note_continued();
    pc::sdl::terminal_attend();
    if (!same_settings(child.now(), raw)) ::_exit(3);
    pc::sdl::terminal_restore();
    if (!same_settings(child.now(), child.found())) ::_exit(5);
    ::_exit(0);
  });
  ASSERT_TRUE(result.ended);
  ASSERT_TRUE(WIFEXITED(result.status));
  if (WEXITSTATUS(result.status) == sk_test::child_cannot_test) GTEST_SKIP() << "terminal already started here";
  EXPECT_EQ(WEXITSTATUS(result.status), 0) << "1 mode kept at the stop, 2 typed keys kept, 3 not taken again, "
                                              "5 not given back at the end";
}

}  // namespace
