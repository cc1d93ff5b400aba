// SPDX-License-Identifier: GPL-2.0-or-later
// The window as the DOS text console: where the console goes, where remarks of the host
// go; and, on SDL's dummy video driver, the console's window through the graphics and
// back, and the wait for a key at the end. (The text mode as pixels and the cursor's
// blink are the PC's: tests/pc/test_text_raster.cpp.)
#include "pc/backend.h"
#include "pc/font.h"
#include "pc/screen_memory.h"
#include "pc/console.h"
#include "pc/host_setup.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/notices.h"
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using pc::console_choice;
using pc::detail::text_cell;
using pc::detail::text_screen;

TEST(ConsolePlace, TheWindowOnlyWhenAskedOrWithNoTerminalAtAll) {
  struct row {
    console_choice choice;
    bool in, out, err;
    bool window;
  };
  const row rows[] = {
      {console_choice::automatic, false, false, false, true},   // from the desktop menu
      {console_choice::automatic, true, true, true, false},     // from a terminal
      {console_choice::automatic, false, true, false, false},   // output to a terminal
      {console_choice::automatic, true, false, false, false},   // keys from a terminal
      {console_choice::automatic, false, false, true, false},   // errors to a terminal
      {console_choice::window, true, true, true, true},
      {console_choice::terminal, false, false, false, false},
  };
  for (const row& r : rows)
    EXPECT_EQ(pc::sdl::console_wants_window(r.choice, r.in, r.out, r.err), r.window)
        << static_cast<int>(r.choice) << " " << r.in << r.out << r.err;
}

TEST(Notices, HeldBackOnlyWhenStderrIsTheConsolesTerminal) {
  EXPECT_TRUE(pc::sdl::stderr_is_console(false, true, true, true));
  EXPECT_FALSE(pc::sdl::stderr_is_console(true, true, true, true)) << "the console is the window";
  EXPECT_FALSE(pc::sdl::stderr_is_console(false, true, true, false)) << "stderr on another terminal";
  EXPECT_FALSE(pc::sdl::stderr_is_console(false, false, true, false)) << "stdout piped: console not on a terminal";
  EXPECT_FALSE(pc::sdl::stderr_is_console(false, true, false, false)) << "stderr to a file";
}

TEST(WindowSize, ScaleAskedOrTheLargestThatFits) {
  EXPECT_EQ(pc::sdl::window_scale(0, 1920, 1050), 2);
  EXPECT_EQ(pc::sdl::window_scale(1, 1920, 1050), 1);
  EXPECT_EQ(pc::sdl::window_scale(3, 1920, 1050), 2) << "asked for more than the screen holds: the most it holds";
  EXPECT_EQ(pc::sdl::window_scale(16, 1024, 768), 1);
  EXPECT_EQ(pc::sdl::window_scale(4, 3840, 2112), 4);
  EXPECT_EQ(pc::sdl::window_scale(2, 600, 400), 1) << "never below one whole page";
}

TEST(WindowSize, ScaleFitOnlyWhereAsked) {
  EXPECT_TRUE(pc::sdl::sharp_fit_wanted(pc::scale_fit, false));
  EXPECT_TRUE(pc::sdl::sharp_fit_wanted(pc::scale_fit, true));
  EXPECT_TRUE(pc::sdl::sharp_fit_wanted(0, true)) << "full screen fills the screen by default";
  EXPECT_FALSE(pc::sdl::sharp_fit_wanted(0, false)) << "a window keeps its whole multiples";
  EXPECT_FALSE(pc::sdl::sharp_fit_wanted(2, true)) << "a whole scale asked for holds in full screen too";
}

TEST(WindowSize, NeverBelowOneWholePage) {
  EXPECT_FALSE(pc::sdl::below_minimum(640, 480));
  EXPECT_FALSE(pc::sdl::below_minimum(1000, 500));
  EXPECT_TRUE(pc::sdl::below_minimum(639, 480));
  EXPECT_TRUE(pc::sdl::below_minimum(640, 479));
  EXPECT_TRUE(pc::sdl::below_minimum(640, 350)) << "the 350-row page is shown in the same 4:3 box";
  // Every page column gets a window column of its own from the minimum up.
  for (int w : {pc::sdl::min_window_w, 641, 700}) EXPECT_GE(pc::sdl::fit_screen(w, 480).w, 640) << w;
}

// The console in the window, on the dummy driver. Each case runs in a child of its own:
// once the window is the console, it is for the rest of the program.
class ConsoleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  static void launch_in_window() {
    pc::host_settings s;
    s.console = console_choice::window;
    pc::set_up_host(s);
  }
  static void push_key() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_X;
    SDL_PushEvent(&e);
  }
};

Uint32 key_later(Uint32, void*) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_X;
  SDL_PushEvent(&e);
  return 0;
}

#define CHECK_OR_EXIT(cond, code) \
  if (!(cond)) std::_Exit(code)

void open_graphics_or_exit(int code) {
  int w = 0, h = 0, c = 0;
  const char* reason = nullptr;
  CHECK_OR_EXIT(pc::detail::backend_open_graphics(w, h, c, reason), code);
}

TEST_F(ConsoleWindow, TextModeFromTheStartThenGraphicsThenTextAgain) {
  EXPECT_EXIT(
      {
        launch_in_window();
        CHECK_OR_EXIT(pc::sdl::console_in_window(), 10);
        CHECK_OR_EXIT(pc::sdl::window_open(), 11);
        CHECK_OR_EXIT(pc::sdl::text_view_shown(), 12);
        CHECK_OR_EXIT(pc::detail::text().mode == pc::detail::console_mode::text, 13);
        pc::printf("\r\nLoading");
        CHECK_OR_EXIT(pc::detail::text().cells[1][0].ch == 'L', 14);
        CHECK_OR_EXIT(pc::detail::text().row == 2 && pc::detail::text().col == 8, 15);
        open_graphics_or_exit(16);
        CHECK_OR_EXIT(!pc::sdl::text_view_shown(), 17);
        pc::detail::backend_close_graphics();
        CHECK_OR_EXIT(pc::sdl::window_open(), 18);  // the window stays: it is the console
        CHECK_OR_EXIT(pc::sdl::text_view_shown(), 19);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleWindow, AtTheEndTheScreenStaysUntilANewKey) {
  EXPECT_EXIT(
      {
        launch_in_window();
        push_key();  // typed before the end: dropped, not the key that ends the wait
        pc::sdl::window_watch_until(pc::sdl::now_us() + 1000);
        const std::uint64_t start = pc::sdl::now_us();
        SDL_AddTimer(300, key_later, nullptr);
        pc::game_returned();
        const std::uint64_t waited = pc::sdl::now_us() - start;
        CHECK_OR_EXIT(waited >= 250000u, 20);
        CHECK_OR_EXIT(waited < 3000000u, 21);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleWindow, TheCloseButtonEndsTheWaitAndTheProgram) {
  EXPECT_EXIT(
      {
        launch_in_window();
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        pc::game_returned();
        std::exit(7);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleTerminal, WithoutTheWindowGameReturnedWaitsForNothing) {
  pc::game_returned();  // no launch: the terminal is the console
  EXPECT_FALSE(pc::sdl::console_in_window());
}

}  // namespace

#include "hosts/sdl/sharp_paint.h"

namespace {

// Sharp scaling: every picture pixel covers the same width of the view (d / n pixels),
// each view pixel shows one picture pixel or the edge of two neighbours.
TEST(SharpScaling, EveryPixelTheSameSizeOnlyItsEdgesSoft) {
  struct axis_case {
    int n, d, factor;
  };
  static pc::sdl::sharp_axis axis;
  for (const axis_case c : {axis_case{640, 1440, 3}, axis_case{480, 1080, 3}, axis_case{640, 1600, 3},
                            axis_case{400, 1200, 3}, axis_case{640, 900, 2}}) {
    pc::sdl::build_sharp_axis(axis, c.n, c.d, c.factor);
    std::vector<long> covered(static_cast<std::size_t>(c.n), 0);
    int soft = 0;
    for (int i = 0; i < c.d; ++i) {
      ASSERT_TRUE(axis.from1[i] == axis.from0[i] || axis.from1[i] == axis.from0[i] + 1) << i;
      ASSERT_GT(axis.share0[i], 0) << i;
      ASSERT_LE(axis.share0[i], 256) << i;
      if (i > 0) ASSERT_GE(axis.from0[i], axis.from0[i - 1]) << i;
      covered[static_cast<std::size_t>(axis.from0[i])] += axis.share0[i];
      if (axis.from1[i] != axis.from0[i]) {
        covered[static_cast<std::size_t>(axis.from1[i])] += 256 - axis.share0[i];
        ++soft;
      }
    }
    const double each = 256.0 * c.d / c.n;
    for (int p = 0; p < c.n; ++p) EXPECT_NEAR(covered[static_cast<std::size_t>(p)], each, 2.0) << c.n << "->" << c.d << " pixel " << p;
    EXPECT_LE(soft, c.n) << "at most one soft view pixel a picture pixel";
    if (c.d % c.n != 0) EXPECT_GT(soft, 0);
    else EXPECT_EQ(soft, 0) << "a whole multiple is exact";
  }
}

}  // namespace
