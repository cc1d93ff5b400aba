// SPDX-License-Identifier: GPL-2.0-or-later
// The Pause key in the real backend: the game's wait stops where it stands and goes on
// with what it had left; the key that ends the pause is swallowed; neither reaches the
// keyboard buffer; the window can still go full screen and be closed meanwhile.
#include "hosts/sdl/pause.h"

#include <chrono>
#include <thread>
#include <vector>

#include "pc/breaks.h"
#include "sdl_game_fixture.h"
#include "virtual_pad.h"

namespace {

using pc::sdl::pause_key;
using pc::sdl::pause_key_kind;
using sdl_test::drain;
using sdl_test::key;

TEST(PauseKeys, WhatEachKeyDoesToThePause) {
  const struct {
    SDL_Scancode place;
    std::uint16_t mod;
    bool paused;
    pause_key kind;
  } cases[] = {
      {SDL_SCANCODE_PAUSE, 0, false, pause_key::start},
      {SDL_SCANCODE_PAUSE, KMOD_LSHIFT, false, pause_key::start},
      {SDL_SCANCODE_PAUSE, KMOD_LCTRL, false, pause_key::none},  // Ctrl-Break
      {SDL_SCANCODE_Q, 0, false, pause_key::none},
      {SDL_SCANCODE_Q, 0, true, pause_key::end},
      {SDL_SCANCODE_UP, 0, true, pause_key::end},
      {SDL_SCANCODE_ESCAPE, 0, true, pause_key::end},
      {SDL_SCANCODE_F1, 0, true, pause_key::end},
      {SDL_SCANCODE_PAUSE, 0, true, pause_key::swallow},
      {SDL_SCANCODE_PAUSE, KMOD_RCTRL, true, pause_key::end_and_pass},
      {SDL_SCANCODE_C, KMOD_LCTRL, true, pause_key::end_and_pass},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true, pause_key::none},
      {SDL_SCANCODE_RALT, KMOD_RALT, true, pause_key::none},
      {SDL_SCANCODE_CAPSLOCK, 0, true, pause_key::none},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0, true, pause_key::none},
      {SDL_SCANCODE_PRINTSCREEN, 0, true, pause_key::none},
      {SDL_SCANCODE_F12, 0, true, pause_key::none},  // the other picture key
      {SDL_SCANCODE_F12, KMOD_LCTRL, true, pause_key::end},
      {SDL_SCANCODE_RETURN, KMOD_LALT, true, pause_key::none},  // full screen
      {SDL_SCANCODE_RETURN, 0, true, pause_key::end},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pause_key_kind(c.place, c.mod, c.paused), c.kind)
        << SDL_GetScancodeName(c.place) << " mod " << c.mod << (c.paused ? " paused" : "");
}

using Pause = sdl_test::SdlGame;

using clock_type = std::chrono::steady_clock;

// A key pressed from another thread `after_ms` from now, as a player would during a wait.
// `sent`, if given, is when it really was pressed: a busy machine wakes the thread late.
std::thread key_later(int after_ms, SDL_Scancode place, SDL_Keycode sym, std::uint16_t mod = 0,
                      clock_type::time_point* sent = nullptr) {
  return std::thread([=] {
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    if (sent) *sent = clock_type::now();
    key(place, sym, mod);
  });
}

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

TEST_F(Pause, ADelayGoesOnWithWhatItHadLeft) {
  // Paused 100 ms into a 300 ms delay for about 400 ms: the delay ends 300 ms plus the
  // pause after it began (a few ms less: the Pause key may wait a moment before it stops
  // the clock). Without the pause counted, 300. The pause is measured between the keys
  // as really pressed, so a thread that a busy machine woke late does not count.
  clock_type::time_point paused_at, resumed_at;
  std::thread pause = key_later(100, SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, &paused_at);
  std::thread resume = key_later(500, SDL_SCANCODE_X, 'x', 0, &resumed_at);
  const auto t0 = clock_type::now();
  pc::delay(300);
  const double took = ms_since(t0);
  pause.join();
  resume.join();
  const double paused_ms = std::chrono::duration<double, std::milli>(resumed_at - paused_at).count();
  EXPECT_GT(paused_ms, 200.0);
  EXPECT_GE(took, 300.0 + paused_ms - 10.0);
  EXPECT_LT(took, 3000.0);
  EXPECT_EQ(drain(), std::vector<int>{}) << "neither Pause nor the key that ended it is typed";
}

TEST_F(Pause, GetchWaitsThroughAPauseAndTheEndingKeyIsSwallowed) {
  key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  key(SDL_SCANCODE_UP, SDLK_UP);      // ends the pause
  key(SDL_SCANCODE_Q, 'q', 0, "q");   // typed after it
  EXPECT_EQ(pc::getch(), 'q');
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(Pause, ModifiersPauseAgainAndFullScreenLeaveThePauseOn) {
  key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
  key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);  // full screen, still paused
  key(SDL_SCANCODE_A, 'a', 0, "a");                  // ends it, swallowed
  key(SDL_SCANCODE_C, 'c', 0, "c");
  EXPECT_EQ(pc::getch(), 'c');
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(Pause, AKeyHeldIntoThePauseDoesNotRepeat) {
  key(SDL_SCANCODE_A, 'a', 0, "a", /*release=*/false);
  key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  std::thread resume = key_later(900, SDL_SCANCODE_X, 'x');
  const auto t0 = clock_type::now();
  pc::delay(10);
  resume.join();
  EXPECT_GE(ms_since(t0), 900.0);
  EXPECT_EQ(drain(), std::vector<int>{'a'});
}

TEST_F(Pause, APadButtonEndsThePauseAndIsSwallowed) {
  sdl_test::virtual_pad pad;
  sdl_test::pump();
  // Waiting before the delay, so the delay finds it as it starts: a short delay reads
  // the window's events only then.
  key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  std::thread resume([&pad] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pad.hold(SDL_CONTROLLER_BUTTON_START);
  });
  const auto t0 = clock_type::now();
  pc::delay(50);
  resume.join();
  pad.release(SDL_CONTROLLER_BUTTON_START);
  EXPECT_GE(ms_since(t0), 300.0);
  EXPECT_EQ(drain(), std::vector<int>{});
}

int breaks = 0;
int count_break() { return ++breaks; }

TEST_F(Pause, CtrlCEndsThePauseAndStillBreaks) {
  breaks = 0;
  pc::ctrlbrk(count_break);
  key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  key(SDL_SCANCODE_C, 'c', KMOD_LCTRL);
  pc::delay(10);
  ASSERT_TRUE(pc::kbhit());  // the break runs here, and Ctrl+C is typed as ever
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(pc::getch(), 3);
  pc::ctrlbrk(nullptr);
}

TEST_F(Pause, ClosingTheWindowWhilePausedEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pc::ctrlbrk(count_break);
        key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        if (pc::getch() != 3) std::exit(5);
        pc::kbhit();
        std::exit(7);  // not reached: the closed window ends the program
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
