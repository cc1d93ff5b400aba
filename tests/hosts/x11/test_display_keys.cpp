// SPDX-License-Identifier: GPL-2.0-or-later
// Keys typed at a real display (Xvfb, XTEST from a connection of the test's own) on
// SDL's X11 driver: a key event already at the game's connection is the next kbhit's,
// however the game looked at the display just before (a kbhit of the same tick, or the
// start of a delay that followed one).
#include <gtest/gtest.h>

#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/timing.h"
#include "hosts/sdl/window_state.h"

// Xlib's macros (None, Bool, ...) after everything that could meet them.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdlib>
#include <string>

namespace {

using pc::sdl::win;

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

void drain() {
  pc::delay(5);
  while (pc::kbhit()) pc::getch();
}

class DisplayKeys : public ::testing::Test {
 protected:
  Display* typist = nullptr;
  Display* game = nullptr;  // the game's own connection, only looked at (poll), never read
  KeyCode a = 0;

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (ctest does, through xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int driver = 0, mode = 0;
    pc::initgraph(&driver, &mode, "");
    ASSERT_EQ(pc::graphresult(), 0) << pc::grapherrormsg(pc::graphresult());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(win.window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    game = info.info.x11.display;
    typist = XOpenDisplay(nullptr);
    ASSERT_NE(typist, nullptr);
    XSetErrorHandler(ignore_x_errors);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(typist, &event, &error, &major, &minor));
    a = XKeysymToKeycode(typist, XK_a);
    ASSERT_NE(a, 0);
    // No window manager: the keyboard is given to the game's window by hand, once it shows.
    for (int i = 0; i < 100; ++i) {
      drain();
      XSetInputFocus(typist, info.info.x11.window, RevertToPointerRoot, CurrentTime);
      XSync(typist, False);
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(typist, &focus, &revert);
      if (focus == info.info.x11.window) break;
    }
    drain();
  }
  void TearDown() override {
    if (typist) XCloseDisplay(typist);
    pc::closegraph();
  }

  // `a` pressed and let go at the display; back once the server sent the game its
  // events (they wait at the game's connection, unread).
  void type_a() {
    XTestFakeKeyEvent(typist, a, True, 0);
    XTestFakeKeyEvent(typist, a, False, 0);
    XSync(typist, False);
    pollfd p{ConnectionNumber(game), POLLIN, 0};
    poll(&p, 1, 1000);
  }
};

TEST_F(DisplayKeys, AKeyAtTheConnectionIsTheNextKbhits) {
  struct {
    const char* between;  // what the game did after its last look, before the key came
    bool delay_after;     // a delay(1) between the key's coming and the kbhit
  } cases[] = {
      {"a kbhit just before", false},
      {"a kbhit just before, then a delay that begins at once", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    for (int round = 0; round < 5; ++round) {
      drain();
      EXPECT_EQ(pc::kbhit(), 0);  // the last look before the key
      type_a();
      if (c.delay_after) pc::delay(1);
      ASSERT_EQ(pc::kbhit(), 1) << "round " << round;
      EXPECT_EQ(pc::getch(), 'a');
    }
  }
}

}  // namespace
