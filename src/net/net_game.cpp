// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/net_game.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "net/connection.h"
#include "net/watch.h"

namespace net {
namespace {

// The host's measurement of the round trip before the start.
constexpr int ping_samples = 20;
constexpr std::chrono::milliseconds ping_spacing{10};
// The measurement stops at the first of two limits: ping_samples answers, or this much time. With
// 20 pings 10 ms apart the last is due 190 ms after the first, so the rest of the time is left for
// late answers.
constexpr std::chrono::seconds ping_patience{3};
// How long the start-up waits for the server's first answer, and a guest for the START.
constexpr std::chrono::seconds welcome_patience{12};
constexpr std::chrono::seconds start_patience{30};
// The ticker of the connection's thread: the promise period is counted within it.
constexpr std::chrono::microseconds ticker_every{1000};
// A wait that stalls this long says so in the title.
constexpr std::uint64_t stall_said_after_us = 300000;
// A watcher's ticker: its keep-alive PING is due every keep_alive_ms.
constexpr std::chrono::microseconds watcher_ticker_every{250000};

// At most one of ls and w is filled, and only once the start is agreed. A filled one therefore
// marks a running game, and w tells a watcher from a player.
struct session {
  std::mutex lock;  // over ls: the ticker sends from it on the connection's thread
  std::optional<lockstep> ls;  // a player's
  std::optional<watch> w;      // a watcher's
  std::unique_ptr<connection> conn;
  host_hooks hooks;
  seat me = seat::host;
  std::string server, code;
  // Chosen by the host from the measured round trip; a guest and a watcher take it from the START
  // message.
  std::uint32_t delay_ms = 0;
  std::uint32_t base_clock = 0;
  bool shared_pause = false;
  bool cut = false;          // our own connection is being resumed
  bool alone_said = false;
  // match counts from 1, as match_begins raises it before use. It also sets last_round back to 0,
  // which tick_ends reads as no earlier round.
  std::uint32_t match = 0, last_round = 0;
  // On the game's clock, and meaningful only while stalled is set.
  std::uint64_t stall_since_us = 0;
  bool stalled = false;
  // The title text last handed to the hook.
  std::string shown;
  // A watcher: its keep-alive, and the connection's end (what it has is all there is).
  std::uint32_t pings = 0;
  std::uint64_t last_ping_ms = 0;
  bool connection_over = false;
  std::string over_why;
};

session* game = nullptr;

void say(const std::string& line) {
  std::fprintf(stderr, "sk: %s\n", line.c_str());
  std::fflush(stderr);
}

std::uint64_t wall_ms() { return connection::clock_us() / 1000u; }

// Builds the text anew and calls the hook only if it has changed. The lock must be free here,
// because status_text takes it and a std::mutex cannot be taken twice by one thread.
void show_status() {
  const std::string text = status_text();
  if (text == game->shown) return;
  game->shown = text;
  if (game->hooks.show_status) game->hooks.show_status(text);
}

// Marks the other player as gone and lets this game go on without it. Callers must not hold the
// lock. A second call, say for a failed connection after a BYE, prints nothing because alone_said
// is already set.
void play_alone(const std::string& why) {
  {
    const std::lock_guard<std::mutex> g(game->lock);
    game->ls->peer_gone();
  }
  if (!game->alone_said) say(why + "; playing on alone");
  game->alone_said = true;
  // The other side can no longer lift a pause, so one left standing would go on holding this game.
  game->shared_pause = false;
}

// Tells the other side, then ends the program with exit_desync. With conn dropped first, a
// program_ends that runs during the shutdown finds nothing left to send.
[[noreturn]] void end_for_desync(const std::string& why) {
  say(why + "; the game stops here (a recording, if one is made, is kept)");
  if (game->conn) {
    game->conn->send(make_bye(game->me, 0, bye_reason::desync));
    game->conn.reset();  // the BYE goes out before the socket closes
  }
  game->hooks.end_program(exit_desync);
  // Reached only if the hook returns. _Exit keeps the promise of noreturn and skips the atexit
  // handlers.
  std::_Exit(exit_desync);
}

const char* colour_of(seat s) { return s == seat::host ? "green" : "blue"; }

[[noreturn]] void watcher_differs(const std::string& why) {
  say(why + "; the watching stops here (a recording, if one is made, is kept)");
  game->conn.reset();
  game->hooks.end_program(exit_desync);
  std::_Exit(exit_desync);
}

// What the room's log says to a watcher.
void take_watched(const message& m) {
  std::string why;
  bool ok = true;
  switch (m.kind) {
    case type::input: {
      const std::lock_guard<std::mutex> g(game->lock);
      // Both players' inputs come this way, so the seat goes along to tell whose it is. A refused
      // input is handled after the switch: the connection is dropped, but the watching goes on
      // with what it holds until watcher_stalled ends it.
      ok = game->w->take_input(m.seat, m.input, why);
      break;
    }
    case type::hash: {
      {
        const std::lock_guard<std::mutex> g(game->lock);
        ok = game->w->players_hash(m.hash, why);
      }
      // Called outside the inner block, so that the lock is free while the program shuts down.
      if (!ok) watcher_differs(why);
      return;
    }
    case type::bye: {
      const std::lock_guard<std::mutex> g(game->lock);
      game->w->player_gone(m.seat);
      say(std::string("the ") + colour_of(m.seat) + " player has left");
      return;
    }
    case type::peer: {
      if (m.peer.seat == seat::watcher) return;
      const std::lock_guard<std::mutex> g(game->lock);
      if (m.peer.state == peer_state::gone) game->w->player_gone(m.peer.seat);
      if (m.peer.state == peer_state::left) say(std::string("the ") + colour_of(m.peer.seat) + " player is away");
      if (m.peer.state == peer_state::back) say(std::string("the ") + colour_of(m.peer.seat) + " player is back");
      return;
    }
    default: return;  // the pause holds the players' promises, which is all a watcher sees of it
  }
  if (!ok) {
    game->connection_over = true;
    game->over_why = why;
    game->conn.reset();
  }
}

// Routes one message to the watcher or the lockstep. The INPUT and HASH cases give the lock back
// before they act on a failure, since play_alone takes it again.
void take_message(const message& m) {
  if (game->w) return take_watched(m);
  // A PEER message tells about a seat and is no sign of life from the other player, so it does not
  // count as hearing from it.
  if (m.kind != type::peer) {
    const std::lock_guard<std::mutex> g(game->lock);
    game->ls->heard_from_peer(wall_ms());
  }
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
        // Once this side is alone, a late hash is not compared: the || skips remote_hash, so it
        // cannot end the game.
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
      // News of our own seat must not be taken for the other player's, or the wrong one would be
      // marked away or gone.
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
  // conn is tested again on every pass, because handling a message can drop it, as a watcher's
  // refused input does in take_watched. The event belongs to this function and outlives that.
  while (game->conn && game->conn->poll(e)) {
    if (game->w) {
      if (e.what == connection_event::kind::message) {
        take_message(e.m);
      } else if (e.what == connection_event::kind::failed || e.what == connection_event::kind::refused) {
        // Only noted here. The watcher goes on with the inputs it has, and watcher_stalled ends
        // the program once a wait finds no more.
        game->connection_over = true;
        game->over_why = e.what == connection_event::kind::failed ? e.text : describe(e.m.refused.reason);
      }
      continue;
    }
    switch (e.what) {
      case connection_event::kind::message: take_message(e.m); break;
      case connection_event::kind::cut:
        // Unlike in failed_start, a cut is not the end here: the flag only changes the title, and
        // play goes on as far as the lockstep allows.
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
  if (game->w) return show_status();
  bool silent_now;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    // Comparing with the state before the check makes silent_now true only on the pass where
    // silence turns the other player away, so the line is not repeated on later passes.
    const bool was_away = game->ls->away();
    game->ls->check_silence(wall_ms());
    silent_now = !was_away && game->ls->away();
    game->ls->check_away(wall_ms());
  }
  if (silent_now) say("the other player is silent; waiting for it up to 10 s");
  // Being alone can also begin without play_alone: by a PEER message saying gone, or by check_away
  // here or in tick_promises. This says it once for those cases, on the game's thread.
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
  if (g->w) {
    // A watcher only keeps its connection alive.
    const std::uint64_t wall = wall_ms();
    // The first PING goes out on the first tick, while pings is still 0 and last_ping_ms means
    // nothing yet.
    if (g->pings == 0 || wall - g->last_ping_ms >= keep_alive_ms) {
      g->last_ping_ms = wall;
      g->conn->send(make_ping(seat::watcher, ++g->pings, connection::clock_us()));
    }
    return;
  }
  std::optional<input> out;
  bool now_alone = false;
  {
    // The input is taken out under the lock and sent after it, so that sending does not hold up
    // the game's thread. check_away runs here as well because the game's thread may be asleep in a
    // wait.
    const std::lock_guard<std::mutex> hold(g->lock);
    const bool was_alone = g->ls->alone();
    const std::uint64_t now = g->hooks.game_clock_us();
    const std::uint64_t wall = wall_ms();
    g->ls->check_away(wall);
    now_alone = !was_alone && g->ls->alone();
    if (g->ls->send_due(now, wall)) out = g->ls->take_outgoing(now, wall);
  }
  if (out) g->conn->send(make_input(g->me, 0, *out));
  // The game's thread may be waiting for an input that will not come now. The wake lets it ask
  // wait_may_end again, where take_events says that the game goes on alone.
  if (now_alone && g->hooks.wake) g->hooks.wake();
}

// True if the event ends the start-up, after saying why. Before the start a cut counts as a
// failure, as there is no running game to go on with meanwhile.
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
      // Steps from the planned time, not from now, so a late pass does not shift the later pings:
      // one planned for 50 ms and sent at 53 is still followed by one at 60.
      next_ping += ping_spacing;
    }
    connection_event e;
    // A short wait brings the loop back in time for the next ping and for the deadline.
    if (!game->conn->wait(e, std::chrono::milliseconds(2))) continue;
    if (e.what == connection_event::kind::message && e.m.kind == type::pong && e.m.ping.id >= 1 &&
        e.m.ping.id <= sent) {
      const std::uint64_t now = connection::clock_us();
      // The times are unsigned, so a sent_us later than now would wrap to a huge round trip; such
      // an answer is left out.
      if (e.m.ping.sent_us <= now) rtt.push_back(now - e.m.ping.sent_us);
    } else if (failed_start(e)) {
      // 0 stands for failure, here and below, and start_network_game gives up on it.
      return 0;
    }
  }
  // One answer is enough: when the time runs out early, the delay is chosen from the samples that
  // came.
  if (rtt.empty()) {
    say("the other player does not answer");
    return 0;
  }
  return choose_input_delay_ms(rtt);
}

}  // namespace

// Connects, takes the seat the server gives and then follows one of three paths. A watcher and a
// guest wait for START; the host waits for a guest, measures the delay and sends START. Only a
// success fills ls or w and sets the ticker.
int start_network_game(const network_options& options, const host_hooks& hooks, int rules_version) {
  server_address where;
  std::string why;
  if (!parse_server_address(options.server, where, why)) {
    say(why);
    return exit_no_network_game;
  }
  game = new session;  // lives as long as the program
  // Must be filled before conn is made, because the connection's callback reads the wake hook from
  // it.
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
  // The server decides the seat: a program that asked to join may find itself a watcher.
  game->me = e.m.welcome.seat;
  game->code = std::string(e.m.welcome.code.view());
  if (game->me == seat::watcher) {
    say("room " + game->code + " on " + game->server + " has its two players: watching the match from its start");
    const auto until = std::chrono::steady_clock::now() + start_patience;
    for (;;) {
      if (std::chrono::steady_clock::now() >= until) {
        say("the host of room " + game->code + " did not start");
        return exit_no_network_game;
      }
      // The 100 ms slices bring the loop back to its deadline check even when nothing arrives.
      if (!game->conn->wait(e, std::chrono::milliseconds(100))) continue;
      if (failed_start(e)) return exit_no_network_game;
      if (e.what == connection_event::kind::message && e.m.kind == type::start) break;
    }
    game->delay_ms = e.m.start.input_delay_ms;
    game->base_clock = e.m.start.base_clock;
    // Must come before set_ticker: without w, tick_promises would take this side for a player and
    // use the empty ls.
    game->w.emplace();
    game->conn->set_ticker(tick_promises, watcher_ticker_every);
    std::atexit([] { program_ends(bye_reason::player); });
    return 0;
  }
  if (game->me == seat::host) {
    say("room " + game->code + " on " + game->server + ": waiting for the other player");
    for (;;) {
      // The host has no deadline. When the long wait runs out, the loop starts it again.
      if (!game->conn->wait(e, std::chrono::hours(24))) continue;
      if (failed_start(e)) return exit_no_network_game;
      if (e.what == connection_event::kind::message && e.m.kind == type::peer && e.m.peer.seat == seat::guest &&
          e.m.peer.state == peer_state::joined)
        break;
    }
    game->delay_ms = measure_input_delay();
    if (game->delay_ms == 0) return exit_no_network_game;
    // Sent along in START, so that clock_seconds counts from the same second on every side.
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
  // Must come before set_ticker, as the connection's thread uses ls from its first tick on.
  game->ls.emplace(game->me, game->delay_ms);
  say("room " + game->code + ": playing as " + (game->me == seat::host ? "green" : "blue") + ", input delay " +
      std::to_string(game->delay_ms) + " ms");
  game->conn->set_ticker(tick_promises, ticker_every);
  // A normal exit from here on still sends the BYE, even if nobody called program_ends before.
  std::atexit([] { program_ends(bye_reason::player); });
  return 0;
}

// A failed start leaves game set but ls and w empty, so the pointer alone does not prove a running
// game.
bool network_game() { return game != nullptr && (game->ls.has_value() || game->w.has_value()); }

bool watching() { return game != nullptr && game->w.has_value(); }

bool watcher_hurries(std::uint16_t ms) {
  if (!watching()) return false;
  const std::lock_guard<std::mutex> g(game->lock);
  return game->w->hurries(game->w->game_time() + ms, game->delay_ms);
}

bool catching_up() {
  if (!watching()) return false;
  const std::lock_guard<std::mutex> g(game->lock);
  return game->w->catching_up();
}

bool is_host() { return game != nullptr && game->me == seat::host; }

void typed(key_code key) {
  if (game->w) return;  // a watcher's keys are its own, never the game's
  {
    const std::lock_guard<std::mutex> g(game->lock);
    // When the lockstep returns false for the key, the connection is not kicked.
    if (!game->ls->local_key(key, game->hooks.game_clock_us())) return;
  }
  // Done after the lock is given back, since the ticker on the connection's thread takes the same
  // lock.
  if (game->conn) game->conn->kick();
}

void wait_begins(std::uint32_t start, std::uint32_t end, std::uint64_t deadline_us) {
  const std::lock_guard<std::mutex> g(game->lock);
  if (game->w) return game->w->wait_begins(end);
  game->ls->wait_begins(start, end, deadline_us);
}

namespace {

// A watcher's wait found the end of what it has: caught up, or the end of the watching.
void watcher_stalled() {
  bool said_caught_up, gone;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    said_caught_up = game->w->stalled(wall_ms());
    gone = game->w->players_gone();
  }
  if (said_caught_up) say("room " + game->code + ": caught up with the match; watching at its pace");
  // Either a player or the connection remains, so more may still arrive and the wait goes on.
  if (!gone && !game->connection_over) return;
  // Both players gone is the normal end, with code 0; a lost connection ends with
  // exit_no_network_game.
  const bool ended = gone;
  say(ended ? "both players have left: the watching ends here"
            : "the watching ends here: " + (game->over_why.empty() ? std::string("the server is gone") : game->over_why));
  game->conn.reset();
  game->hooks.end_program(ended ? 0 : exit_no_network_game);
  std::_Exit(ended ? 0 : exit_no_network_game);
}

}  // namespace

bool wait_may_end(std::uint32_t end) {
  // Comes first, so that an input that has just arrived already counts for this answer.
  take_events();
  bool may;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    may = game->w ? game->w->may_end(end) : game->ls->may_end(end);
  }
  if (!may && game->w) watcher_stalled();
  const std::uint64_t now = game->hooks.game_clock_us();
  if (may) {
    game->stalled = false;
  } else if (!game->stalled) {
    game->stalled = true;
    // Set only on the first no, so that repeated questions do not restart the time. With a first
    // no at 5,000,000 us, the title speaks of waiting from 5,300,000 us on.
    game->stall_since_us = now;
  }
  show_status();
  return may;
}

std::vector<key_code> wait_ends(std::uint32_t end) {
  const std::lock_guard<std::mutex> g(game->lock);
  game->stalled = false;
  return game->w ? game->w->wait_ends(end) : game->ls->wait_ends(end);
}

std::uint32_t game_time() {
  const std::lock_guard<std::mutex> g(game->lock);
  return game->w ? game->w->game_time() : game->ls->game_time();
}

// Adds whole seconds of game time, the rest cut off: base 1000 and a game time of 2500 ms give
// 1002. Reading this machine's clock instead would let the sides drift apart.
long clock_seconds() { return static_cast<long>(game->base_clock) + static_cast<long>(game_time() / 1000u); }

namespace {

void hash_here(std::uint32_t round, std::uint32_t tick) {
  hash h;
  // game_time takes the lock itself, so it must be called before the blocks below take it.
  h.at_ms = game_time();
  h.match = game->match;
  h.round = static_cast<std::uint16_t>(round);
  h.tick = tick;
  h.value = game->hooks.state_hash ? game->hooks.state_hash() : 0;
  std::string why;
  bool ok;
  if (game->w) {
    {
      const std::lock_guard<std::mutex> g(game->lock);
      ok = game->w->own_hash(h, why);
    }
    if (!ok) watcher_differs(why);
    return;
  }
  {
    const std::lock_guard<std::mutex> g(game->lock);
    if (game->ls->alone()) return;
    ok = game->ls->local_hash(h, why);
  }
  // Sent even when the hashes differ, and ahead of the BYE in end_for_desync, so that the other
  // side gets this hash to compare too.
  if (game->conn) game->conn->send(make_hash(game->me, 0, h));
  if (!ok) end_for_desync(why);
}

}  // namespace

void match_begins() {
  ++game->match;
  // Keeps the first round of the new match from looking like a change of round in tick_ends.
  game->last_round = 0;
  const std::lock_guard<std::mutex> g(game->lock);
  if (game->w) return game->w->match_begins();
  game->ls->match_begins();
}

// Hashes at a change of round and otherwise at multiples of hash_every_ticks, at most once for a
// tick. With last_round 1 and round 2 the first branch hashes whatever the tick number; after that
// last_round is 2 and the multiples decide again.
void tick_ends(std::uint32_t match_tick, std::uint32_t round) {
  // The first tick of a new round: the last one's end is behind it.
  if (round != game->last_round && game->last_round != 0) hash_here(round, match_tick);
  else if (match_tick % hash_every_ticks == 0) hash_here(round, match_tick);
  game->last_round = round;
}

void match_ends() {
  {
    const std::lock_guard<std::mutex> g(game->lock);
    if (game->w)
      game->w->match_ends();
    else
      game->ls->match_ends();
  }
  // Comes after the block because hash_here takes the lock again. No tick number is at hand, so
  // the largest 32-bit value fills its place.
  hash_here(game->last_round, 0xFFFFFFFFu);
}

void paused_here(bool on) {
  if (game->w || game->shared_pause == on) return;  // a watcher's pause is its own
  // Set before the check for being alone: a lone player's pause still holds here, only nothing is
  // sent.
  game->shared_pause = on;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    if (game->ls->alone()) return;
  }
  if (game->conn) game->conn->send(make_pause(game->me, 0, on));
}

bool paused() {
  // While the game is held by a pause, this is how the other side's going on is noticed.
  take_events();
  return game->shared_pause;
}

void program_ends(bye_reason reason) {
  if (!game || !game->conn) return;
  if (game->w) {
    game->conn.reset();  // a watcher says nothing to the room
    return;
  }
  // Must be sent before the reset, which also makes a second call, such as the one from atexit,
  // return at the top.
  game->conn->send(make_bye(game->me, 0, reason));
  game->conn.reset();
}

std::uint64_t bytes_sent() { return game && game->conn ? game->conn->bytes_sent() : 0; }

std::uint32_t input_delay_ms() { return game ? game->delay_ms : 0; }

std::string status_text() {
  if (!network_game()) return {};
  if (game->w) {
    std::string s = "room " + game->code + ", watching";
    bool fast, gone;
    {
      const std::lock_guard<std::mutex> g(game->lock);
      fast = game->w->catching_up();
      gone = game->w->players_gone();
    }
    if (fast) return s + ", catching up";
    if (gone) return s + ", the players have left";
    if (game->stalled && game->hooks.game_clock_us() - game->stall_since_us >= stall_said_after_us)
      return s + ", waiting for the players";
    return s;
  }
  std::string s = "room " + game->code + ", " + (game->me == seat::host ? "green" : "blue") + ", " +
                  std::to_string(game->delay_ms) + " ms";
  bool alone, away;
  {
    const std::lock_guard<std::mutex> g(game->lock);
    alone = game->ls->alone();
    away = game->ls->away();
  }
  // The order decides what is named when several states hold: being alone outranks a cut
  // connection, that outranks an absent player, and a mere stall comes last.
  if (alone) return s + ", alone";
  if (game->cut) return s + ", waiting for the server";
  if (away) return s + ", waiting for the other player";
  if (game->stalled && game->hooks.game_clock_us() - game->stall_since_us >= stall_said_after_us)
    return s + ", waiting for the other player";
  return s;
}

}  // namespace net
