// SPDX-License-Identifier: GPL-2.0-or-later
// One side of a network game's demonstration in a real window, through a real sk-server:
// the ticks a second it keeps in play, its longest wait between two ticks, the keys it
// typed and when each key of either side was read by the game, and the bytes it sent.
// bench/net_pace.sh runs a host and a guest of it together and joins what they print.
//   bench_sdl_net_pace --host ADDR|--join ADDR --room NAME [--ticks N] [--speed 1..5]
// Needs a display (xvfb-run -a).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/sdl/network_play.h"
#include "hosts/sdl/window.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "pc/graphics.h"
#include "rules/game_settings.h"
#include "rules/layout.h"
#include "rules/match_state.h"
#include "rules/rules_version.h"

namespace {

// A key typed every this many ticks: bytes the demonstration reads and ignores.
constexpr long key_every_ticks = 250;

struct key_mark {
  int value;
  std::uint64_t us;
};

}  // namespace

int main(int argc, char** argv) {
  net::network_options o;
  long wanted = 20000;
  int speed = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--host" || a == "--join") {
      o.host = a == "--host";
      o.server = argv[i + 1];
    } else if (a == "--room") {
      o.room = argv[i + 1];
    } else if (a == "--ticks") {
      wanted = std::atol(argv[i + 1]);
    } else if (a == "--speed") {
      speed = std::atoi(argv[i + 1]);
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (const int code = pc::sdl::start_network_play(o, sk::rules_version, [] { return std::uint64_t{0}; }))
    return code;
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  if (pc::graphresult() != 0) return 1;
  sk::compute_layout();
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.control_mode = 4;
  s.tick_delay = sk::tick_delay_for(static_cast<std::int16_t>(speed));

  const bool host = net::is_host();
  std::vector<key_mark> typed, read;
  sk::match_state match{};
  long ticks = 0, play_ticks = 0, typed_count = 0;
  double play_s = 0;
  std::uint64_t longest_gap = 0;
  const std::uint64_t t0 = pc::sdl::now_us();
  const std::uint64_t bytes0 = net::bytes_sent();
  while (ticks < wanted) {
    pc::cleardevice();
    sk::setup_round(match, s);
    const std::uint64_t start = pc::sdl::now_us();
    long round_ticks = 0;
    std::uint64_t last_end = start;
    sk::tick_result r = sk::tick_continue;
    while (r == sk::tick_continue && ticks < wanted) {
      if (ticks % key_every_ticks == key_every_ticks / 2) {
        // Letters from the host, digits from the guest: never Escape.
        const int value = host ? 'a' + static_cast<int>(typed_count % 26) : '0' + static_cast<int>(typed_count % 10);
        ++typed_count;
        typed.push_back({value, pc::sdl::now_us()});
        pc::detail::key_list k;
        k.keys[k.count++] = pc::detail::key_code{false, static_cast<std::uint8_t>(value)};
        pc::sdl::type_keys(k);
      }
      const std::uint32_t before = pc::sdl::input().keys.bytes_read;
      r = sk::run_tick(s, match);
      ++ticks;
      const std::uint64_t now = pc::sdl::now_us();
      if (pc::sdl::input().keys.bytes_read != before) read.push_back({match.last_key, now});
      if (r == sk::tick_continue) {
        ++round_ticks;
        if (now - last_end > longest_gap) longest_gap = now - last_end;
        last_end = now;
      }
    }
    play_ticks += round_ticks;
    play_s += static_cast<double>(last_end - start) / 1e6;
    if (r == sk::tick_won) {
      match.green_score = 0;
      match.blue_score = 0;
    }
  }
  const double wall = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
  const double ideal = 1000.0 / s.tick_delay;
  std::printf("side %s: delay %u ms, %ld ticks in %.1f s, %.1f ticks/s in play (%.4f of %.0f), longest gap %.1f ms, "
              "%.0f bytes/s sent\n",
              host ? "host" : "guest", net::input_delay_ms(), ticks, wall,
              play_s > 0 ? play_ticks / play_s : 0.0, play_s > 0 ? play_ticks / play_s / ideal : 0.0, ideal,
              longest_gap / 1000.0, (net::bytes_sent() - bytes0) / wall);
  // The game clock is the monotonic clock less the time the game was stopped: on one
  // machine, without stops, both sides' readings compare.
  // Both sides stop at the same tick of the same game: their pages and scores there must
  // be the same to the pixel (FNV-1a over every pixel).
  std::uint64_t page_hash = 1469598103934665603ull;
  for (int y = 0; y <= pc::getmaxy(); ++y)
    for (int x = 0; x <= pc::getmaxx(); ++x)
      page_hash = (page_hash ^ static_cast<std::uint64_t>(pc::getpixel(x, y))) * 1099511628211ull;
  std::printf("final page %016llx score %d:%d after %ld ticks\n", static_cast<unsigned long long>(page_hash),
              match.green_score, match.blue_score, ticks);
  for (const key_mark& k : typed) std::printf("typed %c %llu\n", k.value, static_cast<unsigned long long>(k.us));
  for (const key_mark& k : read) std::printf("read %c %llu\n", k.value, static_cast<unsigned long long>(k.us));
  std::fflush(stdout);
  pc::closegraph();
  return 0;
}
