// SPDX-License-Identifier: GPL-2.0-or-later
// When the SDL backend shows the page, and what it paints, on SDL's dummy video driver
// (no display): a frame at the start of a wait after a key, none before its beat
// otherwise; the window's pixels are the page's, scaled, wherever the changes lie.
#include "pc/page_changes.h"
#include "pc/screen_memory.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/timing.h"
#include "hosts/sdl/window_state.h"
#include "hosts/sdl/presenter.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using pc::sdl::win;

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int driver = 0, mode = 0;
    pc::initgraph(&driver, &mode, "");
    ASSERT_EQ(pc::graphresult(), 0);
    while (pc::kbhit()) pc::getch();
    pc::delay(1);  // everything shown once
    period_us = win.frame_us;
    win.frame_us = 3600u * 1000000u;  // no beat in these tests: only keys bring frames
  }
  void TearDown() override {
    win.frame_us = period_us;
    pc::closegraph();
  }
  std::uint64_t period_us = 0;
  static void key(SDL_Scancode place) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = place;
    e.key.keysym.sym = SDL_GetKeyFromScancode(place);
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
  }
  // The colour the window shows at window pixel (x, y), as a palette index, once the
  // presenter has shown what it was handed.
  static int shown_at(int x, int y) {
    EXPECT_TRUE(pc::sdl::presenter_settle());
    SDL_Surface* s = win.surface;
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                static_cast<std::size_t>(s->format->BytesPerPixel));
    for (int i = 0; i < 16; ++i)
      if (win.mapped[i] == v) return i;
    return -1;
  }
};

TEST_F(Frames, AKeyTakenBringsAFrameAtTheNextWaitsNotBefore) {
  pc::putpixel(5, 5, 14);
  pc::delay(1);
  EXPECT_TRUE(pc::sdl::frame_pending()) << "no key, no beat: the change waits";
  key(SDL_SCANCODE_UP);
  ASSERT_TRUE(pc::kbhit());
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), 72);
  pc::delay(1);  // the tick in which the key was read: its wait shows what stood
  EXPECT_FALSE(pc::sdl::frame_pending());
  pc::putpixel(6, 5, 14);  // what the key did, drawn after that tick's delay
  pc::delay(1);
  EXPECT_FALSE(pc::sdl::frame_pending()) << "the key's effect is shown at the next wait";
  pc::putpixel(7, 5, 14);
  pc::delay(1);
  EXPECT_TRUE(pc::sdl::frame_pending()) << "and then the beat again";
}

TEST_F(Frames, ChangesFarApartArePaintedAtEveryScale) {
  for (const int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    SDL_SetWindowSize(win.window, 640 * scale, 480 * scale);
    pc::delay(1);  // the size change is read and the whole page painted anew
    ASSERT_TRUE(pc::sdl::presenter_settle());
    ASSERT_EQ(win.view.w, 640 * scale);
    const int c = 9 + scale;
    const int spots[][2] = {{0, 0}, {639, 479}, {1, 478}, {638, 1}, {320, 240}};
    for (const auto& p : spots) pc::putpixel(p[0], p[1], c);
    key(SDL_SCANCODE_SPACE);
    pc::getch();
    pc::delay(1);
    ASSERT_FALSE(pc::sdl::frame_pending());
    for (const auto& p : spots)
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          EXPECT_EQ(shown_at(win.view.x + p[0] * scale + dx, win.view.y + p[1] * scale + dy), c)
              << p[0] << "," << p[1];
    // The pixels next to them, and between them, are the page's black.
    EXPECT_EQ(shown_at(win.view.x + 2 * scale, win.view.y + 2 * scale), 0);
    EXPECT_EQ(shown_at(win.view.x + 100 * scale, win.view.y + 300 * scale), 0);
  }
}

TEST_F(Frames, AWaitingGetchShowsWhatChangedBeforeItSleeps) {
  pc::putpixel(10, 10, 12);
  key(SDL_SCANCODE_A);  // in SDL's queue: getch takes it after showing the page
  EXPECT_EQ(pc::getch(), 'a');
  pc::putpixel(11, 10, 12);
  key(SDL_SCANCODE_B);
  EXPECT_EQ(pc::getch(), 'b');  // the key of 'a' was taken: this wait showed the page
  EXPECT_EQ(shown_at(win.view.x + 11, win.view.y + 10), 12);
}

}  // namespace
