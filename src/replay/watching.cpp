// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/watching.h"

namespace replay::watching {
namespace {

// The PC's bytes and scan codes of the watching keys (Shift+= and the keypad's + give
// the same byte).
constexpr int byte_escape = 27;
constexpr int byte_plus = '+';
constexpr int byte_minus = '-';
constexpr int byte_n = 'n';
constexpr int byte_capital_n = 'N';
constexpr int scan_home = 0x47;
constexpr int scan_page_up = 0x49;
constexpr int scan_left = 0x4B;
constexpr int scan_right = 0x4D;
constexpr int scan_page_down = 0x51;

constexpr std::uint64_t us_per_ms = 1000;
// Speed s waits ms * 4 / 2^s: 1/4x at 0, 1x at 2, 64x at 8.
constexpr int normal_shift = 2;

constexpr std::uint64_t ms_per_second = 1000;
constexpr std::uint64_t seconds_per_minute = 60;

}  // namespace

action action_of_byte(int byte) {
  switch (byte) {
    case byte_plus: return action::faster;
    case byte_minus: return action::slower;
    case byte_n:
    case byte_capital_n: return action::next_match;
    case byte_escape: return action::quit;
    default: return action::none;
  }
}

action action_of_scan_code(int scan) {
  switch (scan) {
    case scan_right: return action::ahead;
    case scan_left: return action::back;
    case scan_page_down: return action::next_round;
    case scan_page_up: return action::previous_round;
    case scan_home: return action::start;
    default: return action::none;
  }
}

speed faster(speed s) { return s < fastest ? s + 1 : fastest; }
speed slower(speed s) { return s > slowest ? s - 1 : slowest; }
bool tones_heard(speed s) { return s == normal_speed; }

std::uint64_t wait_us(speed s, std::uint32_t ms) {
  // Tested before the shift, which would still leave a wait at 9: 20 ms would become 20000 >> 7,
  // or 156 us.
  if (s >= fastest) return 0;
  // Widened first, since in 32 bits a wait above 4294967 ms would overflow when turned into
  // microseconds.
  const std::uint64_t at_normal = static_cast<std::uint64_t>(ms) * us_per_ms;
  // 20 ms is 20000 us: speed 0 gives 20000 << 2 = 80000, speed 3 gives 10000, speed 8 gives 20000
  // >> 6 = 312, the fraction dropped.
  return s <= normal_shift ? at_normal << (normal_shift - s) : at_normal >> (s - normal_shift);
}

std::string speed_text(speed s) {
  if (s >= fastest) return "fastest";
  if (s < normal_shift) return "1/" + std::to_string(1 << (normal_shift - s)) + "x";
  return std::to_string(1 << (s - normal_shift)) + "x";
}

// A field left at 0 is met at any position, so a target names just the count it is about.
bool reached(const position& at, const target& t) {
  return at.matches >= t.matches && at.rounds >= t.rounds && at.game_ms >= t.game_ms;
}

// The present position counts as behind too, so Home asks for a rewind even at the very start.
bool behind(const position& at, const target& t) { return reached(at, t); }

target match_start(std::uint32_t match) { return target{match, 0, 0}; }

bool target_of(action a, const position& at, target& t) {
  switch (a) {
    case action::ahead: t = target{0, 0, at.game_ms + jump_ms}; return true;
    // The times are unsigned, so a jump past the start is held at 0: from 4000 ms it goes to 0,
    // from 25000 ms to 15000.
    case action::back: t = target{0, 0, at.game_ms > jump_ms ? at.game_ms - jump_ms : 0}; return true;
    case action::next_round: t = target{0, at.rounds + 1, 0}; return true;
    // With 5 rounds begun and the fifth in play the target is round 4; with the match over it is
    // 5, the start of that last round.
    case action::previous_round:
      // In a round: the one before it (the first stays the first); between matches the
      // last round played.
      if (at.in_match && at.match_rounds > 0)
        t = target{0, at.rounds > 1 ? at.rounds - 1 : at.rounds, 0};
      else
        t = target{0, at.rounds, 0};
      return true;
    case action::start: t = target{}; return true;
    case action::next_match: t = match_start(at.matches + 1); return true;
    case action::none:
    case action::faster:
    case action::slower:
    case action::quit: return false;
  }
  return false;
}

void apply(state& s, action a, const position& at) {
  switch (a) {
    case action::faster: s.pace = faster(s.pace); return;
    case action::slower: s.pace = slower(s.pace); return;
    case action::quit: s.quit = true; return;
    default: break;
  }
  target t;
  if (!target_of(a, at, t)) return;
  // A new target replaces one not yet reached and is measured from where the playback is now:
  // Right at 30000 ms and again at 31000 ms leads to 41000 ms, not 50000.
  s.to = t;
  s.seeking = true;
  // A target reached already lies behind: only a playback from the start gets there.
  s.rewind = behind(at, t);
}

void wait_begins(state& s, const position& at) {
  // While rewind is set the old position still meets the target, so the seek may end only after
  // the player has cleared it.
  if (s.seeking && !s.rewind && reached(at, s.to)) s.seeking = false;
}

std::uint64_t wait_us(const state& s, std::uint32_t ms) { return s.seeking ? 0 : wait_us(s.pace, ms); }

bool tones_heard(const state& s) { return !s.seeking && tones_heard(s.pace); }

std::string position_text(const position& at, speed s) {
  // 65999 ms is 65 whole seconds, shown as 1:05; minutes do not turn into hours, so 3725 s is
  // 62:05.
  const std::uint64_t seconds = at.game_ms / ms_per_second;
  const std::uint64_t sec = seconds % seconds_per_minute;
  std::string text;
  if (at.matches == 0)
    text = "before the first match";
  else
    text = "match " + std::to_string(at.matches) + (at.in_match ? ", round " + std::to_string(at.match_rounds) : ", over");
  text += ", " + std::to_string(seconds / seconds_per_minute) + (sec < 10 ? ":0" : ":") + std::to_string(sec);
  return text + ", " + speed_text(s);
}

}  // namespace replay::watching
