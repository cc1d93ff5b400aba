// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/net_game.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "net/connection.h"

namespace net {
namespace {

// The host's measurement of the round trip before the start.
constexpr int ping_samples = 20;
constexpr std::chrono::milliseconds ping_spacing{10};
constexpr std::chrono::seconds ping_patience{3};
// How long the start-up waits for the server's first answer, and a guest for the START.
constexpr std::chrono::seconds welcome_patience{12};
constexpr std::chrono::seconds start_patience{30};
// The ticker of the connection's thread: the promise period is counted within it.
constexpr std::chrono::microseconds ticker_every{1000};
// A wait that stalls this long says so in the title.
constexpr std::uint64_t stall_said_after_us = 300000;

struct session {
  std::mutex lock;  // over ls: the ticker sends from it on the connection's thread
  std::optional<lockstep> ls;
  std::unique_ptr<connection> conn;
  host_hooks hooks;
  seat me = seat::host;
  std::string server, code;
  std::uint32_t delay_ms = 0;
  std::uint32_t base_clock = 0;
  bool shared_pause = false;
  bool cut = false;          // our own connection is being resumed
  bool alone_said = false;
  std::uint32_t match = 0, last_round = 0;
  std::uint64_t stall_since_us = 0;
  bool stalled = false;
  std::string shown;
};

session* game = nullptr;

void say(const std::string& line) {
  std::fprintf(stderr, "sk: %s\n", line.c_str());
  std::fflush(stderr);
}

std::uint64_t wall_ms() { return connection::clock_us() / 1000u; }

void show_status() {
  const std::string text = status_text();
  if (text == game->shown) return;
  game->shown = text;
  if (game->hooks.show_status) game->hooks.show_status(text);
}

void play_alone(const std::string& why) {
  {
    const std::lock_guard<std::mutex> g(game->lock);
    game->ls->peer_gone();
  }
  if (!game->alone_said) say(why + "; playing on alone");
  game->alone_said = true;
  game->shared_pause = false;
}

[[noreturn]] void end_for_desync(const std::string& why) {
  say(why + "; the game stops here (a recording, if one is made, is kept)");
  if (game->conn) {
    game->conn->send(make_bye(game->me, 0, bye_reason::desync));
    game->conn.reset();  // the BYE goes out before the socket closes
  }
  game->hooks.end_program(exit_desync);
  std::_Exit(exit_desync);
}

void take_message(const message& m) {
  std::string why;
  switch (m.kind) {
    case type::input: {
      bool ok;
      {
        const std::lock_guard<std::mutex> g(game->lock);
        ok = game->ls->take_remote(m.input, why);
      }
      if (!ok) play_alone(why);
      return;
    }
    case type::hash: {
      bool ok;
      {
        const std::lock_guard<std::mutex> g(game->lock);
        ok = game->ls->alone() || game->ls->remote_hash(m.hash, why);
      }
      if (!ok) end_for_desync(why);
      return;
    }
    case type::pause:
      if (!game->ls->alone()) game->shared_pause = m.pause.on;
      return;
    case type::bye:
      play_alone(m.bye.reason == bye_reason::desync ? "the other player's game differs from this one"
                                                    : "the other player has left");
      return;
    case type::peer: {
      if (m.peer.seat == game->me) return;
      const std::lock_guard<std::mutex> g(game->lock);
      switch (m.peer.state) {
        case peer_state::left: game->ls->peer_left(wall_ms()); break;
        case peer_state::back: game->ls->peer_back(); break;
        case peer_state::gone: game->ls->peer_gone(); break;
        case peer_state::joined: break;
      }
      if (m.peer.state == peer_state::left) say("the other player is away; waiting for it up to 10 s");
      if (m.peer.state == peer_state::back) say("the other player is back");
      return;
    }
    default: return;  // PING is answered by the connection; a late PONG counts no more
  }
}

// Everything the connection queued, in order.
void take_events() {
  if (!game->conn) return;
  connection_event e;
  while (game->conn && game->conn->poll(e)) {
    switch (e.what) {
      case connection_event::kind::message: take_message(e.m); break;
      case connection_event::kind::cut:
        game->cut = true;
        say(e.text + "; trying again");
        break;
      case connection_event::kind::resumed:
        game->cut = false;
        say("connected to the server again");
        break;
      case connection_event::kind::refused:
        play_alone(std::string("the server refused to take this game back: ") + describe(e.m.refused.reason));
        break;
      case connection_event::kind::failed: play_alone(e.text); break;
      case connection_event::kind::welcomed: break;
    }
  }
  {
    const std::lock_guard<std::mutex> g(game->lock);
    game->ls->check_away(wall_ms());
  }
  if (game->ls->alone() && !game->alone_said) {
    game->alone_said = true;
    say("the other player did not come back; playing on alone");
  }
  show_status();
}

// The connection's thread, every ticker_every: the promise, when it is due.
void tick_promises() {
  session* g = game;
  if (!g || !g->conn) return;
  std::optional<input> out;
  bool now_alone = false;
  {
    const std::lock_guard<std::mutex> hold(g->lock);
    const bool was_alone = g->ls->alone();
    const std::uint64_t now = g->hooks.game_clock_us();
    const std::uint64_t wall = wall_ms();
    g->ls->check_away(wall);
    now_alone = !was_alone && g->ls->alone();
    if (g->ls->send_due(now, wall)) out = g->ls->take_outgoing(now, wall);
  }
  if (out) g->conn->send(make_input(g->me, 0, *out));
  if (now_alone && g->hooks.wake) g->hooks.wake();
}

bool failed_start(const connection_event& e) {
  if (e.what == connection_event::kind::refused) {
    const refused& r = e.m.refused;
    say(std::string("the server refused: ") + describe(r.reason) + (r.text_size ? " (" + std::string(r.view()) + ")" : ""));
    return true;
  }
  if (e.what == connection_event::kind::failed || e.what == connection_event::kind::cut) {
    say(e.text);
    return true;
  }
  return false;
}

// The host: the round trip to the guest and back through the server.
std::uint32_t measure_input_delay() {
  std::vector<std::uint64_t> rtt;
  std::uint32_t sent = 0;
  const auto until = std::chrono::steady_clock::now() + ping_patience;
  auto next_ping = std::chrono::steady_clock::now();
  while (rtt.size() < static_cast<std::size_t>(ping_samples) && std::chrono::steady_clock::now() < until) {
    if (sent < static_cast<std::uint32_t>(ping_samples) && std::chrono::steady_clock::now() >= next_ping) {
      game->conn->send(make_ping(game->me, ++sent, connection::clock_us()));
      next_ping += ping_spacing;
    }
    connection_event e;
    if (!game->conn->wait(e, std::chrono::milliseconds(2))) continue;
    if (e.what == connection_event::kind::message && e.m.kind == type::pong && e.m.ping.id >= 1 &&
        e.m.ping.id <= sent) {
      const std::uint64_t now = connection::clock_us();
      if (e.m.ping.sent_us <= now) rtt.push_back(now - e.m.ping.sent_us);
    } else if (failed_start(e)) {
      return 0;
    }
  }
  if (rtt.empty()) {
    say("the other player does not answer");
    return 0;
  }
  return choose_input_delay_ms(rtt);
}

}  // namespace

int start_network_game(const network_options& options, const host_hooks& hooks, int rules_version) {
  server_address where;
  std::string why;
  if (!parse_server_address(options.server, where, why)) {
    say(why);
    return exit_no_network_game;
  }
  game = new session;  // lives as long as the program
  game->hooks = hooks;
  game->server = where.text();
  hello h;
  h.rules_version = static_cast<std::uint16_t>(rules_version);
  h.intent = options.host ? intent::host : intent::join;
  h.name = make_name(options.room);
  game->conn = std::make_unique<connection>(where, h, [] {
    if (game && game->hooks.wake) game->hooks.wake();
  });
  connection_event e;
  if (!game->conn->wait(e, welcome_patience)) {
    say("the server at " + game->server + " does not answer");
    return exit_no_network_game;
  }
  if (failed_start(e)) return exit_no_network_game;
  if (e.what != connection_event::kind::welcomed) {
    say("the server at " + game->server + " did not take this program in");
    return exit_no_network_game;
  }
  game->me = e.m.welcome.seat;
  game->code = std::string(e.m.welcome.code.view());
  if (game->me == seat::host) {
    say("room " + game->code + " on " + game->server + ": waiting for the other player");
    for (;;) {
      if (!game->conn->wait(e, std::chrono::hours(24))) continue;
      if (failed_start(e)) return exit_no_network_game;
      if (e.what == connection_event::kind::message && e.m.kind == type::peer && e.m.peer.seat == seat::guest &&
          e.m.peer.state == peer_state::joined)
        break;
    }
    game->delay_ms = measure_input_delay();
    if (game->delay_ms == 0) return exit_no_network_game;
    game->base_clock = static_cast<std::uint32_t>(std::time(nullptr));
    start s;
    s.base_clock = game->base_clock;
    s.input_delay_ms = static_cast<std::uint16_t>(game->delay_ms);
    game->conn->send(make_start(0, s));
  } else {
    say("joined room " + game->code + " on " + game->server + ": waiting for the host to start");
    const auto until = std::chrono::steady_clock::now() + start_patience;
    for (;;) {
      if (std::chrono::steady_clock::now() >= until) {
        say("the host of room " + game->code + " did not start");
        return exit_no_network_game;
      }
      if (!game->conn->wait(e, std::chrono::milliseconds(100))) continue;
      if (failed_start(e)) return exit_no_network_game;
      if (e.what == connection_event::kind::message && e.m.kind == type::start) break;
      if (e.what == connection_event::kind::message && e.m.kind == type::bye) {
        say("the host left before the start");
        return exit_no_network_game;
      }
    }
    game->delay_ms = e.m.start.input_delay_ms;
    game->base_clock = e.m.start.base_clock;
  }
  game->ls.emplace(game->me, game->delay_ms);
  say("room " + game->code + ": playing as " + (game->me == seat::host ? "green" : "blue") + ", input delay " +
      std::to_string(game->delay_ms) + " ms");
  game->conn->set_ticker(tick_promises, ticker_every);
  std::atexit([] { program_ends(bye_reason::player); });
  return 0;
}

bool network_game() { return game != nullptr && game->ls.has_value(); }

bool is_host() { return game != nullptr && game->me == seat::host; }

void typed(key_code key) {
  {
    const std::lock_guard<std::mutex> g(game->lock);
    if (!game->ls->local_key(key, game->hooks.game_clock_us())) return;
  }
  if (game->conn) game->conn->kick();
}

void wait_begins(std::uint32_t start, std::uint32_t end, std::uint64_t deadline_us) {
  const std::lock_guard<std::mutex> g(game->lock);
  game->ls->wait_begins(start, end, deadline_us);
}

bool wait_may_end(std::uint32_t end) {
  take_events();
  bool may;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    may = game->ls->may_end(end);
  }
  const std::uint64_t now = game->hooks.game_clock_us();
  if (may) {
    game->stalled = false;
  } else if (!game->stalled) {
    game->stalled = true;
    game->stall_since_us = now;
  }
  show_status();
  return may;
}

std::vector<key_code> wait_ends(std::uint32_t end) {
  const std::lock_guard<std::mutex> g(game->lock);
  game->stalled = false;
  return game->ls->wait_ends(end);
}

std::uint32_t game_time() {
  const std::lock_guard<std::mutex> g(game->lock);
  return game->ls->game_time();
}

long clock_seconds() { return static_cast<long>(game->base_clock) + static_cast<long>(game_time() / 1000u); }

namespace {

void hash_here(std::uint32_t round, std::uint32_t tick) {
  hash h;
  h.at_ms = game_time();
  h.match = game->match;
  h.round = static_cast<std::uint16_t>(round);
  h.tick = tick;
  h.value = game->hooks.state_hash ? game->hooks.state_hash() : 0;
  std::string why;
  bool ok;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    if (game->ls->alone()) return;
    ok = game->ls->local_hash(h, why);
  }
  if (game->conn) game->conn->send(make_hash(game->me, 0, h));
  if (!ok) end_for_desync(why);
}

}  // namespace

void match_begins() {
  ++game->match;
  game->last_round = 0;
  const std::lock_guard<std::mutex> g(game->lock);
  game->ls->match_begins();
}

void tick_ends(std::uint32_t match_tick, std::uint32_t round) {
  // The first tick of a new round: the last one's end is behind it.
  if (round != game->last_round && game->last_round != 0) hash_here(round, match_tick);
  else if (match_tick % hash_every_ticks == 0) hash_here(round, match_tick);
  game->last_round = round;
}

void match_ends() {
  {
    const std::lock_guard<std::mutex> g(game->lock);
    game->ls->match_ends();
  }
  hash_here(game->last_round, 0xFFFFFFFFu);
}

void paused_here(bool on) {
  if (game->shared_pause == on) return;
  game->shared_pause = on;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    if (game->ls->alone()) return;
  }
  if (game->conn) game->conn->send(make_pause(game->me, 0, on));
}

bool paused() {
  take_events();
  return game->shared_pause;
}

void program_ends(bye_reason reason) {
  if (!game || !game->conn) return;
  game->conn->send(make_bye(game->me, 0, reason));
  game->conn.reset();
}

std::uint64_t bytes_sent() { return game && game->conn ? game->conn->bytes_sent() : 0; }

std::uint32_t input_delay_ms() { return game ? game->delay_ms : 0; }

std::string status_text() {
  if (!network_game()) return {};
  std::string s = "room " + game->code + ", " + (game->me == seat::host ? "green" : "blue") + ", " +
                  std::to_string(game->delay_ms) + " ms";
  bool alone, away;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    alone = game->ls->alone();
    away = game->ls->away();
  }
  if (alone) return s + ", alone";
  if (game->cut) return s + ", waiting for the server";
  if (away) return s + ", waiting for the other player";
  if (game->stalled && game->hooks.game_clock_us() - game->stall_since_us >= stall_said_after_us)
    return s + ", waiting for the other player";
  return s;
}

}  // namespace net
