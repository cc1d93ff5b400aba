// SPDX-License-Identifier: GPL-2.0-or-later
// The window's geometry, and the backend's graphics start and key events on SDL's
// dummy video driver (asked for by name, so it counts), all without a display.
#include "pc/breaks.h"
#include "pc/backend.h"
#include "pc/screen_memory.h"
#include "pc/keyboard.h"
#include "hosts/sdl/window.h"
#include "pc/timing.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using pc::sdl::fit_screen;
using pc::sdl::view_rect;

void expect_rect(view_rect r, int x, int y, int w, int h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.w, w);
  EXPECT_EQ(r.h, h);
}

TEST(SdlWindow, PageFitsWholeMultiplesWithBlackBars) {
  expect_rect(fit_screen(640, 480), 0, 0, 640, 480);
  expect_rect(fit_screen(800, 600), 80, 60, 640, 480);
  // The width holds three pages and the height only two, so the scale is 2: 1280 x 960, with bars
  // of (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60.
  expect_rect(fit_screen(1920, 1080), 320, 60, 1280, 960);
  expect_rect(fit_screen(2560, 1440), 320, 0, 1920, 1440);
  // Smaller than one whole multiple: the largest 4:3 box.
  expect_rect(fit_screen(320, 240), 0, 0, 320, 240);
  expect_rect(fit_screen(1000, 300), 300, 0, 400, 300);
  // Width is the limit here: 300 * 3 / 4 = 225 high, and the odd remainder of 775 is halved
  // downwards to 387.
  expect_rect(fit_screen(300, 1000), 0, 387, 300, 225);
}

TEST(SdlWindow, InitialScaleIsTheLargestWholeMultipleThatFits) {
  EXPECT_EQ(pc::sdl::initial_scale(1024, 768), 1);
  // The smaller ratio decides: 1920 / 640 is 3 but 1050 / 480 is just over 2.
  EXPECT_EQ(pc::sdl::initial_scale(1920, 1050), 2);
  EXPECT_EQ(pc::sdl::initial_scale(3840, 2112), 4);
  // An area smaller than the page still gives 1, never 0.
  EXPECT_EQ(pc::sdl::initial_scale(600, 400), 1);
}

TEST(SdlWindow, ScreenGeometryAndPalette) {
  EXPECT_EQ(pc::sdl::screen_height_from_env(nullptr), 480);
  EXPECT_EQ(pc::sdl::screen_height_from_env("640x350"), 350);
  EXPECT_EQ(pc::sdl::screen_height_from_env("640x480"), 480);
  EXPECT_EQ(pc::sdl::ega_rgb(0), 0x000000u);
  EXPECT_EQ(pc::sdl::ega_rgb(6), 0xAA5500u);  // brown, not dark yellow
  EXPECT_EQ(pc::sdl::ega_rgb(9), 0x5555FFu);
  EXPECT_EQ(pc::sdl::ega_rgb(14), 0xFFFF55u);
  EXPECT_EQ(pc::sdl::ega_rgb(15), 0xFFFFFFu);
}

// With no display, SDL's silent fallback to an invisible driver is no graphics at all.
TEST(SdlBackend, NoDisplayIsAFailureWithSdlsReason) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  int w = 0, h = 0, c = 0;
  const char* reason = nullptr;
  EXPECT_FALSE(pc::detail::backend_open_graphics(w, h, c, reason));
  ASSERT_NE(reason, nullptr);
  EXPECT_NE(std::string(reason).find("not available"), std::string::npos) << reason;
}

class DummyWindow : public ::testing::Test {
 protected:
  // Both driver names must be in the environment before the backend opens. A failed open is fatal
  // here, so googletest skips the test's body but still runs TearDown.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int c = 0;
    const char* reason = nullptr;
    ASSERT_TRUE(pc::detail::backend_open_graphics(width, height, c, reason)) << reason;
    EXPECT_EQ(c, 15);
    while (pc::kbhit()) pc::getch();
  }
  // The screen request and the break handler outlive a single test, so both are cleared here;
  // otherwise a 350-line request would reach the next test's open.
  void TearDown() override {
    pc::detail::backend_close_graphics();
    unsetenv("SK_SCREEN");
    pc::ctrlbrk(nullptr);
  }
  // Queues one whole key stroke: key down, the typed text if there is any, key up. Nothing is
  // handled here; the events wait in SDL's queue until the test calls kbhit or getch. Printable
  // keys pass their text as well, since SDL reports it in an event of its own.
  static void key(SDL_Keycode sym, std::uint16_t mod = 0, bool repeat = false, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      SDL_strlcpy(t.text.text, text, sizeof t.text.text);
      SDL_PushEvent(&t);
    }
    SDL_Event u{};
    u.type = SDL_KEYUP;  // let go at once: no typematic repeat in these tests
    u.key.keysym = e.key.keysym;
    SDL_PushEvent(&u);
  }
  int width = 0, height = 0;
};

TEST_F(DummyWindow, OpensTheVgaGeometry) {
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(DummyWindow, EgaGeometryOnRequest) {
  // SetUp has already opened the 480-line screen, so it is closed first and the request is set
  // before the second open. TearDown closes that one.
  pc::detail::backend_close_graphics();
  setenv("SK_SCREEN", "640x350", 1);
  int c = 0;
  const char* reason = nullptr;
  ASSERT_TRUE(pc::detail::backend_open_graphics(width, height, c, reason)) << reason;
  EXPECT_EQ(height, 350);
}

TEST_F(DummyWindow, KeyEventsBecomeGetchBytes) {
  key(SDLK_UP);
  key(SDLK_q, 0, false, "q");
  key(SDLK_q, KMOD_LSHIFT, false, "Q");
  key(SDLK_SPACE, 0, false, " ");
  key(SDLK_RETURN);
  key(SDLK_ESCAPE);
  ASSERT_TRUE(pc::kbhit());
  // Six keys make seven bytes: the Up arrow takes two getch calls, 0 and then 72.
  const int expected[] = {0, 72, 'q', 'Q', 32, 13, 27};
  for (int b : expected) EXPECT_EQ(pc::getch(), b);
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(DummyWindow, SdlsOwnRepeatsAreIgnored) {
  key(SDLK_a, 0, false, "a");
  key(SDLK_a, 0, true, "a");
  // An arrow marked as a repeat gives nothing even though no first press came before it.
  key(SDLK_LEFT, 0, true);
  ASSERT_TRUE(pc::kbhit());
  EXPECT_EQ(pc::getch(), 'a');
  EXPECT_FALSE(pc::kbhit());
}

// The keys are 'a' to 'p'. Fifteen fit and the newest, 'p', is lost; the bytes already waiting
// keep their order.
TEST_F(DummyWindow, SixteenthKeyIsDropped) {
  for (int i = 0; i < 16; ++i) {
    const char t[2] = {static_cast<char>('a' + i), 0};
    key(SDLK_a + i, 0, false, t);
  }
  int n = 0;
  while (pc::kbhit()) {
    EXPECT_EQ(pc::getch(), 'a' + n);
    ++n;
  }
  EXPECT_EQ(n, 15);
}

int handler_calls = 0;
// The count is raised before it is returned, so the result is nonzero and the program goes on
// after the break.
int go_on() { return ++handler_calls; }

TEST_F(DummyWindow, CtrlCRunsTheHandlerAtKbhitAndWakesGetch) {
  handler_calls = 0;
  pc::ctrlbrk(go_on);
  key(SDLK_c, KMOD_LCTRL);
  EXPECT_EQ(pc::getch(), 3);  // getch wakes with the key but runs no handler
  EXPECT_EQ(handler_calls, 0);
  // The break stays pending after getch has taken its byte. This kbhit runs the handler once, and
  // the next one finds nothing left to run.
  EXPECT_FALSE(pc::kbhit());
  EXPECT_EQ(handler_calls, 1);
  EXPECT_FALSE(pc::kbhit());
  EXPECT_EQ(handler_calls, 1);
}

int stop() { return 0; }

TEST_F(DummyWindow, HandlerReturningZeroEndsWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the audio thread runs
  // The statement runs in a child process, so the handler and the exit stay out of the test's own
  // process. Code 0 can't be mistaken for the 7 that follows if kbhit returns.
  EXPECT_EXIT(
      {
        pc::ctrlbrk(stop);
        key(SDLK_PAUSE, KMOD_LCTRL);
        pc::kbhit();
        std::exit(7);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

// Code 9 differs from both the expected 0 and the 7 of a wait that returned, so a failure tells
// which way it went.
int break_message() {
  std::_Exit(9);  // a closed window is no Ctrl-Break: the handler must not run
}

// Closing the window ends the program where it waits, at once, without the break handler.
TEST_F(DummyWindow, ClosedWindowEndsAtOnceWithoutTheHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each pass has its own child, which queues the close event itself and then enters one of the
  // three waits.
  for (int where = 0; where < 3; ++where) {
    EXPECT_EXIT(
        {
          pc::ctrlbrk(break_message);
          SDL_Event e{};
          e.type = SDL_WINDOWEVENT;
          e.window.event = SDL_WINDOWEVENT_CLOSE;
          SDL_PushEvent(&e);
          if (where == 0) pc::getch();
          if (where == 1) pc::kbhit();
          if (where == 2) pc::delay(2000);
          std::exit(7);  // not reached
        },
        ::testing::ExitedWithCode(0), "")
        << "waiting in " << (where == 0 ? "getch" : where == 1 ? "kbhit" : "delay");
  }
}

}  // namespace
