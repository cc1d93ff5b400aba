// SPDX-License-Identifier: GPL-2.0-or-later
// The page's connection to the server (net/connection.h): the browser's WebSocket,
// driven from JavaScript (net_library.js). The game has one thread; the socket's events
// arrive from the browser's event loop while the game sleeps in one of its waits, and
// go into a queue that the game's waits read. What the server sends is read by the one
// checked decoder and the other player's stream checker, as in the window.
//
// A cut connection is resumed as the window's is: tried again every reconnect_every with
// the room's token, what the server did not get of ours sent again, for as long as the
// other side would wait.
#include "net/connection.h"

#include <emscripten.h>

#include <deque>
#include <mutex>
#include <vector>

#include "hosts/web/net_js.h"
#include "hosts/web/page_js.h"
#include "net/lockstep.h"
#include "net/stream_checker.h"

namespace net {

// What the browser delivers: a message's bytes are written here by the page first.
constexpr std::size_t web_buffer_bytes = max_message_bytes + 1;
// Own relayed messages kept for a resume: some 20 s of promises, more than a cut may
// last before the other side stops waiting.
constexpr std::size_t kept_for_resume = 4096;

struct connection::impl {
  server_address where;
  hello first;
  std::function<void()> wake;

  bool open = false;   // the WebSocket is up and said HELLO
  bool over = false;
  std::deque<std::vector<std::uint8_t>> before_open;

  bool welcomed = false;
  seat mine = seat::host;
  std::uint64_t token = 0;
  std::string code;  // the room's, which a resume names
  std::uint32_t own_seq = 0;
  std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>> own_log;  // relayed, for a resume
  bool cut = false;
  double cut_at_ms = 0;
  // Each player's stream as this side receives it: a player checks the other's, a
  // watcher both.
  stream_checker streams[2] = {make_stream_checker(seat::host), make_stream_checker(seat::guest)};
  stream_checker& other() { return streams[mine == seat::host ? 1 : 0]; }
  bool room_started = false;

  std::function<void()> tick;
  std::deque<connection_event> events;
  std::uint64_t sent_bytes = 0;
  std::uint8_t buffer[web_buffer_bytes] = {};

  void post_event(connection_event e) {
    events.push_back(std::move(e));
    if (wake) wake();
  }

  void fail(std::string text) {
    if (over) return;
    over = true;
    connection_event e;
    e.what = connection_event::kind::failed;
    e.text = std::move(text);
    post_event(std::move(e));
    sk_js_net_close();
  }

  void write_bytes(const std::vector<std::uint8_t>& bytes) {
    sent_bytes += bytes.size();
    sk_js_net_send(bytes.data(), static_cast<int>(bytes.size()));
  }

  void write(const message& m) {
    const message_bytes b = encode(m);
    std::vector<std::uint8_t> bytes(b.bytes.begin(), b.bytes.begin() + static_cast<long>(b.size));
    if (is_relayed(m.kind)) {
      own_log.emplace_back(m.seq, bytes);
      if (own_log.size() > kept_for_resume) own_log.pop_front();
    }
    if (cut) return;  // it goes again from the log once the server says what it holds
    if (!open) {
      before_open.push_back(std::move(bytes));
      return;
    }
    write_bytes(bytes);
  }

  void send_now(message m) {
    if (over) return;
    if (m.kind == type::start) room_started = true;  // the host's own START starts the room for it
    if (is_relayed(m.kind)) {
      m.seat = mine;
      m.seq = ++own_seq;
    }
    write(m);
  }

  void opened() {
    if (over) return;
    open = true;
    hello h = first;
    if (welcomed) {
      h.intent = intent::resume;
      h.name = make_name(code);
      h.token = token;
      h.resume_seq = other().last_seq;
    }
    const message_bytes b = encode(make_hello(h));
    write_bytes(std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.begin() + static_cast<long>(b.size)));
    while (!before_open.empty()) {
      write_bytes(before_open.front());
      before_open.pop_front();
    }
  }

  void closed(int close_code, std::string reason) {
    if (over) return;
    const bool was_open = open;
    open = false;
    if (!welcomed && !was_open)
      return fail("cannot reach the server at " + where.text() + " (it may not take network games)");
    std::string why = "the connection to the server at " + where.text() + " was lost (" + std::to_string(close_code);
    if (!reason.empty()) why += ", " + reason;
    why += ")";
    // A watcher has no seat to come back to: what it has is the match as far as it goes.
    if (!welcomed || mine == seat::watcher) return fail(why);
    if (!cut) {
      cut = true;
      cut_at_ms = emscripten_get_now();
      connection_event e;
      e.what = connection_event::kind::cut;
      e.text = why;
      post_event(std::move(e));
    }
    if (emscripten_get_now() - cut_at_ms >= static_cast<double>(going_away_ms))
      return fail("the server at " + where.text() + " is gone (" + why + ")");
    sk_js_net_retry(static_cast<double>(reconnect_every.count()));
  }

  // The resumed seat: what the server did not get of ours goes again, in order.
  void resumed(const welcome& w) {
    const std::uint32_t acked = w.acked_seq;
    if (acked > own_seq || (!own_log.empty() && acked + 1 < own_log.front().first && acked < own_seq))
      return fail("the server lost messages of ours it cannot be given again");
    cut = false;
    for (const auto& [seq, bytes] : own_log)
      if (seq > acked) write_bytes(bytes);
    connection_event e;
    e.what = connection_event::kind::resumed;
    post_event(std::move(e));
  }

  void retry() {
    if (over || !cut) return;
    sk_js_net_open(code.c_str());
  }

  // One message from the server, as connection.cpp of the window takes it.
  void arrived(std::size_t size, bool binary) {
    if (over) return;
    message m;
    const decoded d = binary ? decode(std::span<const std::uint8_t>(buffer, size), m)
                             : decoded{verdict::malformed, "a text message"};
    if (d.result != verdict::ok) return fail(std::string("the server sent a malformed message: ") + d.error);
    connection_event e;
    e.m = m;
    switch (m.kind) {
      case type::welcome:
        if (welcomed && cut) return resumed(m.welcome);
        if (welcomed) return fail("the server sent a second WELCOME");
        welcomed = true;
        mine = m.welcome.seat;
        token = m.welcome.token;
        code = std::string(m.welcome.code.view());
        sk_js_net_room(std::string(m.welcome.code.view()).c_str(), static_cast<int>(mine));
        e.what = connection_event::kind::welcomed;
        return post_event(std::move(e));
      case type::refused:
        over = true;
        e.what = connection_event::kind::refused;
        post_event(std::move(e));
        sk_js_net_close();
        return;
      case type::peer:
        if (!welcomed) break;
        e.what = connection_event::kind::message;
        return post_event(std::move(e));
      case type::ping:
        if (!welcomed || mine == seat::watcher) break;
        // Answered here and now: the round trip measures the network, not the game.
        return write(make_pong(mine, m.ping.id, m.ping.sent_us));
      case type::pong:
        // The server's answer to a watcher's keep-alive; a player's PONG comes from the other.
        if (welcomed && mine == seat::watcher && m.seat == seat::watcher) return;
        [[fallthrough]];
      default: {
        if (!welcomed || m.kind == type::hello) break;
        if (m.seat == seat::watcher || m.seat == mine)
          return fail(std::string("the server sent a ") + name_of(m.kind) + " that is not from the other player");
        stream_checker& from = streams[m.seat == seat::host ? 0 : 1];
        if (is_relayed(m.kind) && m.seq <= from.last_seq) return;  // had it before a cut
        const decoded c = check(from, m, room_started);
        if (c.result != verdict::ok)
          return fail(std::string("the other player sent a message out of order: ") + c.error);
        if (m.kind == type::start) room_started = true;
        e.what = connection_event::kind::message;
        return post_event(std::move(e));
      }
    }
    fail(std::string("the server sent ") + name_of(m.kind) + " where it has no place");
  }
};

namespace {

// The one connection of the page, for the browser's callbacks.
connection::impl* current = nullptr;

}  // namespace

std::uint64_t connection::clock_us() { return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0); }

connection::connection(server_address where, const hello& first, std::function<void()> wake)
    : impl_(std::make_shared<impl>()) {
  impl_->where = std::move(where);
  impl_->first = first;
  impl_->wake = std::move(wake);
  current = impl_.get();
  // A room whose name is known is named in the path, for a proxy in front of several servers.
  sk_js_net_open(std::string(impl_->first.name.view()).c_str());
}

connection::~connection() {
  // What was sent (a BYE) goes before the close: the browser keeps the order.
  impl_->over = true;
  sk_js_net_close();
  if (current == impl_.get()) current = nullptr;
}

void connection::send(message m) { impl_->send_now(m); }

bool connection::poll(connection_event& e) {
  if (impl_->events.empty()) return false;
  e = std::move(impl_->events.front());
  impl_->events.pop_front();
  return true;
}

bool connection::wait(connection_event& e, std::chrono::milliseconds most) {
  const double until = emscripten_get_now() + static_cast<double>(most.count());
  while (impl_->events.empty()) {
    const double now = emscripten_get_now();
    if (now >= until) return false;
    sk_js_wait(until, sk_wait_network);  // the socket's next event ends it early
  }
  return poll(e);
}

void connection::set_ticker(std::function<void()> tick, std::chrono::microseconds every) {
  impl_->tick = std::move(tick);
  sk_js_net_ticker(static_cast<double>(every.count()) / 1000.0);
}

void connection::kick() {
  if (impl_->tick && impl_->welcomed && !impl_->over) impl_->tick();
}

seat connection::my_seat() const { return impl_->mine; }

std::uint64_t connection::bytes_sent() const { return impl_->sent_bytes; }

}  // namespace net

namespace pc::web {

void network_tick() {
  if (net::current && net::current->tick && net::current->welcomed && !net::current->over) net::current->tick();
}

}  // namespace pc::web

extern "C" {

// The page's side of the socket (net_library.js): where a message's bytes go, and what
// happened to the socket.
EMSCRIPTEN_KEEPALIVE std::uint8_t* sk_web_net_buffer() { return net::current ? net::current->buffer : nullptr; }
EMSCRIPTEN_KEEPALIVE int sk_web_net_buffer_size() { return static_cast<int>(net::web_buffer_bytes); }
EMSCRIPTEN_KEEPALIVE void sk_web_net_opened() {
  if (net::current) net::current->opened();
}
EMSCRIPTEN_KEEPALIVE void sk_web_net_message(int size, int binary) {
  if (!net::current) return;
  if (size < 0 || static_cast<std::size_t>(size) > net::max_message_bytes)
    return net::current->fail("the server sent a message over " + std::to_string(net::max_message_bytes) + " bytes");
  net::current->arrived(static_cast<std::size_t>(size), binary != 0);
}
// `reason`: the close's reason, written into the buffer, `reason_size` bytes.
EMSCRIPTEN_KEEPALIVE void sk_web_net_closed(int code, int reason_size) {
  if (!net::current) return;
  std::string reason;
  for (int i = 0; i < reason_size && i < static_cast<int>(net::web_buffer_bytes); ++i) {
    const char c = static_cast<char>(net::current->buffer[i]);
    reason += c >= ' ' && c < 0x7F ? c : '?';
  }
  net::current->closed(code, reason);
}
EMSCRIPTEN_KEEPALIVE void sk_web_net_tick() { pc::web::network_tick(); }
// The time to try a cut connection again.
EMSCRIPTEN_KEEPALIVE void sk_web_net_retry() {
  if (net::current) net::current->retry();
}

}  // extern "C"
