// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads in the real backend, through SDL's virtual joysticks: each pad types its
// player's keys into the keyboard buffer, two pads steer the two players of one match,
// pads come and go mid-match, Start starts a match and the question is answered from a
// pad.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "rules/heading.h"
#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "menu/menu_screen.h"
#include "sdl_game_fixture.h"
#include "rules/discard_waiting_keys.h"
#include "pc/tap_point.h"
#include "virtual_pad.h"

namespace {

using sdl_test::drain;
using sdl_test::key;
using sdl_test::pump;
using sdl_test::virtual_pad;

using Gamepads = sdl_test::SdlGame;

void press(virtual_pad& pad, SDL_GameControllerButton b) { pad.press(b, pump); }

TEST_F(Gamepads, DpadGivesThePlayersKeys) {
  virtual_pad green, blue;
  pump();
  press(green, SDL_CONTROLLER_BUTTON_DPAD_UP);
  press(green, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(green, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  press(green, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(drain(), (std::vector<int>{'q', 'a', 'x', 'c'}));
  press(blue, SDL_CONTROLLER_BUTTON_DPAD_UP);
  press(blue, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(blue, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  press(blue, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(drain(), (std::vector<int>{0, 72, 0, 80, 0, 75, 0, 77}));
  // A held d-pad gives its key once: pads have no typematic repeat.
  green.hold(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pump();
  pc::delay(700);
  green.release(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(drain(), std::vector<int>{'q'});
}

TEST_F(Gamepads, StickGivesADirectionOncePerPush) {
  virtual_pad green, blue;
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);  // round to the right without coming back
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  green.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTX, -25000);
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTX, -6000);  // within the dead zone: back
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
  pump();
  green.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  pump();
  EXPECT_EQ(drain(), (std::vector<int>{'q', 'x', 'a'}));
  blue.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  pump();
  blue.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pump();
  blue.axis(SDL_CONTROLLER_AXIS_LEFTY, 12000);  // short of the threshold: nothing
  pump();
  EXPECT_EQ(drain(), (std::vector<int>{0, 77}));
}

TEST_F(Gamepads, ButtonsGiveSpaceEscapeEnterAndTheDigits) {
  virtual_pad pad;
  pump();
  for (auto b : {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X,
                 SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                 SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_GUIDE,
                 SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_BACK})
    press(pad, b);
  EXPECT_EQ(drain(), (std::vector<int>{32, 13, '1', '2', '3', '4', '5', 27}));
}

TEST_F(Gamepads, AThirdPadWaitsForAFreePlace) {
  virtual_pad green, blue, third;
  pump();
  press(third, SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(drain(), std::vector<int>{});
  blue.unplug();
  pump();
  press(third, SDL_CONTROLLER_BUTTON_DPAD_UP);  // now blue's
  press(green, SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(drain(), (std::vector<int>{0, 72, 'q'}));
}

class GamepadMatch : public sdl_test::SdlGame {
 protected:
  void SetUp() override {
    SdlGame::SetUp();
    sk::set_default_settings(settings);
    settings.speed_level = 5;
    settings.tick_delay = sk::tick_delay_for(settings.speed_level);
    settings.sound_on = 0;
    settings.obstacle_level = 1;
    settings.slow_points_on = 0;
    pc::cleardevice();
    sk::setup_round(match, settings);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(sk::run_tick(settings, match), sk::tick_continue) << "tick " << i;
  }
  sk::game_settings settings{};
  sk::match_state match{};
};

TEST_F(GamepadMatch, TwoPadsSteerTheTwoPlayers) {
  virtual_pad green_pad, blue_pad;
  pump();
  ticks(3);
  ASSERT_EQ(match.green.heading, sk::heading_right);
  ASSERT_EQ(match.blue.heading, sk::heading_left);
  // Both at once: the keys queue in the one buffer and act one a tick, in the order
  // SDL reported the two pads.
  green_pad.hold(SDL_CONTROLLER_BUTTON_DPAD_UP);
  blue_pad.hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pump();
  green_pad.release(SDL_CONTROLLER_BUTTON_DPAD_UP);
  blue_pad.release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ticks(1);
  const bool green_turned = match.green.heading == sk::heading_up;
  const bool blue_turned = match.blue.heading == sk::heading_down;
  EXPECT_NE(green_turned, blue_turned) << "one key a tick";
  ticks(1);
  EXPECT_EQ(match.green.heading, sk::heading_up);
  EXPECT_EQ(match.blue.heading, sk::heading_down);
  // Each pad turns only its own player; the stick as well as the d-pad.
  blue_pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  pump();
  blue_pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  ticks(2);
  EXPECT_EQ(match.blue.heading, sk::heading_left);
  EXPECT_EQ(match.green.heading, sk::heading_up);
  press(green_pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  ticks(2);
  EXPECT_EQ(match.green.heading, sk::heading_right);
  EXPECT_EQ(match.blue.heading, sk::heading_left);
  // A direction a player already goes, or straight back, does nothing, as with keys.
  press(green_pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  ticks(2);
  EXPECT_EQ(match.green.heading, sk::heading_right);
}

TEST_F(GamepadMatch, PadsPluggedInAndPulledOutMidMatch) {
  ticks(3);
  virtual_pad first;  // plugged in during the match: green's at once
  pump();
  press(first, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ticks(2);
  EXPECT_EQ(match.green.heading, sk::heading_down);
  virtual_pad second;  // blue's
  pump();
  press(second, SDL_CONTROLLER_BUTTON_DPAD_UP);
  ticks(2);
  EXPECT_EQ(match.blue.heading, sk::heading_up);
  // Green's pad pulled out: green has no pad, blue keeps its own.
  first.unplug();
  ticks(3);
  press(second, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  ticks(2);
  EXPECT_EQ(match.blue.heading, sk::heading_left);
  EXPECT_EQ(match.green.heading, sk::heading_down);
  // Plugged in again: it takes the free place, green's.
  first.plug();
  pump();
  press(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  ticks(2);
  EXPECT_EQ(match.green.heading, sk::heading_right);
  second.unplug();
  first.unplug();
  ticks(5);  // no pad at all: play goes on
}

// Presses made from another thread, as a player would: each while the game waits in its
// next getch (`at_getch`), or 150 ms apart during play. A busy machine (the sanitizers,
// a loaded test run) may take longer to draw the menu than a player's pause, and a press
// made before the menu's own discard would be dropped, as it should be.
class PadPlayer {
 public:
  explicit PadPlayer(std::vector<std::function<void()>> presses, bool at_getch = true) {
    watching = this;
    pc::tap::install(&watch_hooks);
    thread_ = std::thread([this, at_getch, presses = std::move(presses)] {
      for (std::size_t i = 0; i < presses.size(); ++i) {
        if (at_getch) {
          std::unique_lock<std::mutex> hold(lock_);
          // Bounded: a game that never asks again fails the test, it does not hang it.
          came_.wait_for(hold, std::chrono::seconds(20), [&] { return getch_entries_ > i; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(at_getch ? 20 : 150));
        presses[i]();
      }
    });
  }
  ~PadPlayer() {
    thread_.join();
    pc::tap::install(nullptr);
    watching = nullptr;
  }

 private:
  static int watched_getch(const pc::tap::live_keyboard& live) {
    if (watching) {
      std::lock_guard<std::mutex> hold(watching->lock_);
      ++watching->getch_entries_;
      watching->came_.notify_all();
    }
    return live.getch();
  }
  static int passed_kbhit(const pc::tap::live_keyboard& live) { return live.kbhit(); }
  static long passed_clock(long (*live)()) { return live(); }
  static void nothing_display(bool, int, int, int) {}
  static void nothing_settings(const pc::match_settings&) {}
  static void nothing() {}
  static void nothing_tick(const sk::match_state&) {}
  static void nothing_scores(int, int) {}
  static void nothing_end(pc::tap::program_end) {}
  static void nothing_wait(std::uint64_t (*)()) {}
  static int no_status() { return 0; }
  static std::uint64_t own_length(std::uint16_t ms) { return ms * std::uint64_t{1000}; }
  static bool yes() { return true; }
  static bool no() { return false; }
  static constexpr pc::tap::hooks watch_hooks{
      passed_kbhit,   watched_getch,  passed_clock, nothing_display, nothing_settings, nothing,
      nothing_tick,   nothing_scores, nothing_end,  nothing,         nothing_wait,     nothing,
      nothing,        no_status,      own_length,   yes,             no};
  static inline PadPlayer* watching = nullptr;

  std::mutex lock_;
  std::condition_variable came_;
  std::size_t getch_entries_ = 0;
  std::thread thread_;
};

std::function<void()> tap(virtual_pad& pad, SDL_GameControllerButton b) {
  return [&pad, b] {
    pad.hold(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pad.release(b);
  };
}

using GamepadMenu = sdl_test::SdlGame;

TEST_F(GamepadMenu, StartStartsAMatchAndTheButtonsStepTheSettings) {
  virtual_pad pad;
  pump();
  sk::game_settings settings{};
  sk::set_default_settings(settings);
  settings.sound_on = 0;  // silent beeps: the timing of the menu stays the same
  sk::match_state match{};
  {
    PadPlayer player({tap(pad, SDL_CONTROLLER_BUTTON_A), tap(pad, SDL_CONTROLLER_BUTTON_X),
                      tap(pad, SDL_CONTROLLER_BUTTON_Y), tap(pad, SDL_CONTROLLER_BUTTON_B),
                      tap(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
                      tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), tap(pad, SDL_CONTROLLER_BUTTON_START)});
    EXPECT_EQ(sk::run_menu(settings, match), sk::menu_outcome::start_match);
  }
  EXPECT_EQ(match.last_key, 32);
  EXPECT_EQ(settings.control_mode, sk::mode_green_computer);  // south: Enter
  EXPECT_EQ(settings.sound_on, 1);                            // west: "1"
  EXPECT_EQ(settings.arena_size, 3);                          // north: "2"
  EXPECT_EQ(settings.obstacle_level, 3);                      // east: "3"
  EXPECT_EQ(settings.speed_level, 4);                         // left shoulder: "4"
  EXPECT_EQ(settings.slow_points_on, 0);                      // right shoulder: "5"
}

struct question_case {
  const char* what;
  SDL_GameControllerButton answer;
  bool from_blue_pad;
  bool leaves;
};

TEST_F(GamepadMenu, TheQuestionAnsweredFromAPad) {
  const question_case cases[] = {
      {"south on the same pad", SDL_CONTROLLER_BUTTON_A, false, true},
      {"south on the other pad", SDL_CONTROLLER_BUTTON_A, true, true},
      {"east", SDL_CONTROLLER_BUTTON_B, false, false},
      {"Start", SDL_CONTROLLER_BUTTON_START, false, false},
      {"Back", SDL_CONTROLLER_BUTTON_BACK, false, false},
      {"green's down (its \"a\" in a match)", SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, false},
      {"west", SDL_CONTROLLER_BUTTON_X, true, false},
      {"blue's down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, false},
  };
  virtual_pad green, blue;
  pump();
  for (const auto& c : cases) {
    sk::game_settings settings{};
    sk::set_default_settings(settings);
    settings.sound_on = 0;
    sk::match_state match{};
    PadPlayer player({tap(green, SDL_CONTROLLER_BUTTON_BACK), tap(c.from_blue_pad ? blue : green, c.answer)});
    ASSERT_EQ(sk::run_menu(settings, match), sk::menu_outcome::leave_asked) << c.what;
    EXPECT_EQ(sk::ask_to_leave(), c.leaves) << c.what;
  }
}

TEST_F(GamepadMenu, SouthIsEnterInTheMenuAndAOnlyAtTheQuestion) {
  virtual_pad pad;
  pump();
  pc::hint_input(pc::input_for::menu);
  // Escape followed by another key, both waiting: the question is over, south is Enter.
  key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  key(SDL_SCANCODE_N, 'n', 0, "n");
  pump();
  press(pad, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(drain(), (std::vector<int>{27, 'n', 13}));
  // An Escape from the keyboard, not yet read: the question comes, south answers it.
  key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  pump();
  press(pad, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(drain(), (std::vector<int>{27, 'a'}));
  // The Escape was read and the game is still in the menu: south is Enter again.
  press(pad, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(drain(), std::vector<int>{13});
}

// After Back ends a match, the menu's first south is Enter (it steps who steers).
TEST_F(GamepadMatch, BackEndsTheMatchAndSouthIsEnterInTheMenu) {
  settings.speed_level = 1;  // slow ticks: nobody crashes before Back
  settings.tick_delay = sk::tick_delay_for(settings.speed_level);
  virtual_pad pad;
  pump();
  {
    PadPlayer player({tap(pad, SDL_CONTROLLER_BUTTON_BACK)}, false);
    ASSERT_EQ(sk::play_round(settings, match), sk::tick_escape);
  }
  sk::discard_waiting_keys();
  match.last_key = 0;
  {
    PadPlayer player({tap(pad, SDL_CONTROLLER_BUTTON_A), tap(pad, SDL_CONTROLLER_BUTTON_START)});
    ASSERT_EQ(sk::run_menu(settings, match), sk::menu_outcome::start_match);
  }
  EXPECT_EQ(settings.control_mode, sk::mode_green_computer);
}

// An Escape the game drops (typed during a crash step) leaves nothing behind: the next
// round takes each pad's own player's keys, and south types nothing in a match.
TEST_F(GamepadMatch, AfterADroppedEscapeEachPadSteersOnlyItsPlayer) {
  virtual_pad green_pad, blue_pad;
  pump();
  pc::hint_input(pc::input_for::match);
  ticks(3);
  key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  pump();
  sk::discard_waiting_keys();
  press(green_pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(blue_pad, SDL_CONTROLLER_BUTTON_A);
  press(green_pad, SDL_CONTROLLER_BUTTON_A);
  press(blue_pad, SDL_CONTROLLER_BUTTON_X);
  press(blue_pad, SDL_CONTROLLER_BUTTON_START);
  ticks(3);
  EXPECT_EQ(match.green.heading, sk::heading_down);
  EXPECT_EQ(match.blue.heading, sk::heading_left);
  EXPECT_FALSE(pc::kbhit()) << "south, west and Start type nothing in a match";
  press(blue_pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
  ticks(2);
  EXPECT_EQ(match.blue.heading, sk::heading_up);
  EXPECT_EQ(match.green.heading, sk::heading_down);
}

}  // namespace
