// SPDX-License-Identifier: GPL-2.0-or-later
// The WebSocket is Boost.Beast's over Asio, all of it on the connection's own thread:
// its io_context runs the connect, the reads, one write at a time from the queue, the
// ticker and the resume. The game's side only ever takes a lock to queue or to take.
#include "net/connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "net/lockstep.h"
#include "net/stream_checker.h"

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* play_path = "/play";
// The room's code rides in the query whenever it is known, so that a proxy in front of
// several servers sends the connection to the one the code names (the server itself
// ignores the query).
constexpr const char* room_query = "?room=";
// Own relayed messages kept for a resume: some 20 s of promises, more than a cut may
// last before the other side stops waiting.
constexpr std::size_t kept_for_resume = 4096;

std::string one_line(const beast::error_code& ec) { return ec.message(); }

}  // namespace

std::uint64_t connection::clock_us() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

struct connection::impl : std::enable_shared_from_this<connection::impl> {
  server_address where;
  hello first;
  std::function<void()> wake;

  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
  tcp::resolver resolver{io};
  std::unique_ptr<ws::stream<beast::tcp_stream>> socket;
  beast::flat_buffer in_buffer;
  std::deque<std::vector<std::uint8_t>> out_queue;
  bool writing = false;
  bool open = false;      // the WebSocket is up and said HELLO
  bool closing = false;   // our own end: no resume
  unsigned generation = 0;  // of the socket: handlers of an old one do nothing

  // The room, once welcomed.
  bool welcomed = false;
  std::string room_code;  // from the WELCOME
  room_name welcomed_code;
  seat mine = seat::host;
  std::uint64_t token = 0;
  std::uint32_t own_seq = 0;
  std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>> own_log;  // relayed, for a resume
  // Each player's stream as this side receives it: a player checks the other's, a
  // watcher both.
  stream_checker streams[2] = {make_stream_checker(seat::host), make_stream_checker(seat::guest)};
  bool room_started = false;
  std::chrono::steady_clock::time_point cut_at;
  bool cut = false;
  asio::steady_timer retry{io};

  std::function<void()> tick;
  std::chrono::microseconds tick_every{0};
  asio::steady_timer ticker{io};

  std::mutex lock;
  std::condition_variable arrived;
  std::deque<connection_event> events;
  std::atomic<bool> over{false};
  std::atomic<std::uint64_t> sent_bytes{0};

  std::thread thread;

  void post_event(connection_event e) {
    {
      const std::lock_guard<std::mutex> g(lock);
      events.push_back(std::move(e));
    }
    arrived.notify_all();
    if (wake) wake();
  }

  void fail(std::string text) {
    if (over.exchange(true)) return;
    connection_event e;
    e.what = connection_event::kind::failed;
    e.text = std::move(text);
    post_event(std::move(e));
    shut();
  }

  void shut() {
    closing = true;
    retry.cancel();
    ticker.cancel();
    if (socket) {
      beast::error_code ignored;
      beast::get_lowest_layer(*socket).socket().close(ignored);
    }
    socket.reset();
    work.reset();
  }

  // --- Connecting -------------------------------------------------------------------
  void connect() {
    ++generation;
    const unsigned gen = generation;
    open = false;
    writing = false;
    in_buffer.clear();
    socket = std::make_unique<ws::stream<beast::tcp_stream>>(io);
    auto self = shared_from_this();
    resolver.async_resolve(where.host, where.port, [self, gen](beast::error_code ec, tcp::resolver::results_type r) {
      if (gen != self->generation || self->closing) return;
      if (ec) return self->connect_failed("cannot find the server " + self->where.host + ": " + one_line(ec));
      auto& stream = beast::get_lowest_layer(*self->socket);
      stream.expires_after(connect_timeout);
      stream.async_connect(r, [self, gen](beast::error_code ec2, const tcp::endpoint&) {
        if (gen != self->generation || self->closing) return;
        if (ec2) return self->connect_failed("cannot reach the server at " + self->where.text() + ": " + one_line(ec2));
        beast::error_code ignored;
        beast::get_lowest_layer(*self->socket).socket().set_option(tcp::no_delay(true), ignored);
        self->handshake(gen);
      });
    });
  }

  void handshake(unsigned gen) {
    auto self = shared_from_this();
    beast::get_lowest_layer(*socket).expires_never();
    ws::stream_base::timeout t{};
    t.handshake_timeout = connect_timeout;
    t.idle_timeout = silent_server;
    t.keep_alive_pings = true;
    socket->set_option(t);
    socket->read_message_max(max_message_bytes);
    socket->binary(true);
    socket->async_handshake(where.host, target(), [self, gen](beast::error_code ec) {
      if (gen != self->generation || self->closing) return;
      if (ec)
        return self->connect_failed("the server at " + self->where.text() + " does not take network games (" +
                                    one_line(ec) + ")");
      self->open = true;
      hello h = self->first;
      if (self->welcomed) {
        h.intent = intent::resume;
        h.name = self->welcomed_code;  // a room the server named has no name of ours
        h.token = self->token;
        h.resume_seq = self->streams[self->mine == seat::host ? 1 : 0].last_seq;
      }
      const message_bytes b = encode(make_hello(h));
      self->write_now(std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.begin() + static_cast<long>(b.size)));
      self->read(gen);
    });
  }

  // The path asked for: the code known best so far (the WELCOME's, else the one asked).
  std::string target() const {
    const std::string code = !room_code.empty() ? room_code : std::string(first.name.view());
    return code.empty() ? std::string(play_path) : std::string(play_path) + room_query + code;
  }

  void connect_failed(std::string why) {
    if (!welcomed) return fail(std::move(why));
    try_again_later(std::move(why));
  }

  // --- A cut and its resume ------------------------------------------------------------
  void lost(std::string why) {
    if (closing || over) return;
    // A watcher has no seat to come back to: what it has is the match as far as it goes.
    if (!welcomed || mine == seat::watcher) return fail(std::move(why));
    if (!cut) {
      cut = true;
      cut_at = std::chrono::steady_clock::now();
      connection_event e;
      e.what = connection_event::kind::cut;
      e.text = why;
      post_event(std::move(e));
    }
    try_again_later(std::move(why));
  }

  void try_again_later(std::string why) {
    if (closing || over) return;
    if (std::chrono::steady_clock::now() - cut_at >= std::chrono::milliseconds(going_away_ms))
      return fail("the server at " + where.text() + " is gone (" + why + ")");
    ++generation;
    if (socket) {
      beast::error_code ignored;
      beast::get_lowest_layer(*socket).socket().close(ignored);
    }
    out_queue.clear();
    writing = false;
    open = false;
    retry.expires_after(reconnect_every);
    auto self = shared_from_this();
    retry.async_wait([self](beast::error_code ec) {
      if (!ec && !self->closing) self->connect();
    });
  }

  // --- Reading --------------------------------------------------------------------------
  void read(unsigned gen) {
    auto self = shared_from_this();
    socket->async_read(in_buffer, [self, gen](beast::error_code ec, std::size_t) {
      if (gen != self->generation || self->closing) return;
      if (ec) {
        if (ec == ws::error::closed) {
          const auto reason = self->socket->reason();
          return self->lost("the server at " + self->where.text() + " closed the connection" +
                            (reason.reason.empty() ? std::string() : " (" + std::string(reason.reason.c_str()) + ")"));
        }
        return self->lost("the connection to the server at " + self->where.text() + " was lost (" + one_line(ec) + ")");
      }
      const auto data = self->in_buffer.data();
      const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
      const bool text = !self->socket->got_binary();
      message m;
      const decoded d = text ? decoded{verdict::malformed, "a text message"} : decode(bytes, m);
      self->in_buffer.consume(self->in_buffer.size());
      if (d.result != verdict::ok) return self->fail(std::string("the server sent a malformed message: ") + d.error);
      if (!self->take(m)) return;
      self->read(gen);
    });
  }

  // One message from the server; false when it ended the connection.
  bool take(const message& m) {
    connection_event e;
    e.m = m;
    switch (m.kind) {
      case type::welcome:
        if (welcomed && cut) {
          // A resume: what the server did not get of ours goes again, in order.
          const std::uint32_t acked = m.welcome.acked_seq;
          if (acked > own_seq || (!own_log.empty() && acked + 1 < own_log.front().first && acked < own_seq)) {
            fail("the server lost messages of ours it cannot be given again");
            return false;
          }
          for (const auto& [seq, bytes] : own_log)
            if (seq > acked) write_now(bytes);
          cut = false;
          e.what = connection_event::kind::resumed;
          post_event(std::move(e));
          return true;
        }
        if (welcomed) {
          fail("the server sent a second WELCOME");
          return false;
        }
        welcomed = true;
        room_code = std::string(m.welcome.code.view());
        welcomed_code = m.welcome.code;
        mine = m.welcome.seat;
        token = m.welcome.token;
        e.what = connection_event::kind::welcomed;
        post_event(std::move(e));
        return true;
      case type::refused:
        over = true;
        e.what = connection_event::kind::refused;
        post_event(std::move(e));
        shut();
        return false;
      case type::peer:
        if (!welcomed) break;
        e.what = connection_event::kind::message;
        post_event(std::move(e));
        return true;
      case type::ping:
        if (!welcomed || mine == seat::watcher) break;
        // Answered here and now: the round trip measures the network, not the game.
        send_now(make_pong(mine, m.ping.id, m.ping.sent_us));
        return true;
      case type::pong:
        // The server's answer to a watcher's keep-alive; a player's PONG comes from the other.
        if (welcomed && mine == seat::watcher && m.seat == seat::watcher) return true;
        [[fallthrough]];
      default: {
        if (!welcomed || m.kind == type::hello) break;
        if (m.seat == seat::watcher || m.seat == mine) {
          fail(std::string("the server sent a ") + name_of(m.kind) + " that is not from the other player");
          return false;
        }
        stream_checker& other = streams[m.seat == seat::host ? 0 : 1];
        if (is_relayed(m.kind) && m.seq <= other.last_seq) return true;  // had it before a cut
        const decoded d = check(other, m, room_started);
        if (d.result != verdict::ok) {
          fail(std::string("the other player sent a message out of order: ") + d.error);
          return false;
        }
        if (m.kind == type::start) room_started = true;
        e.what = connection_event::kind::message;
        post_event(std::move(e));
        return true;
      }
    }
    fail(std::string("the server sent ") + name_of(m.kind) + " where it has no place");
    return false;
  }

  // --- Writing --------------------------------------------------------------------------
  void send_now(message m) {
    if (m.kind == type::start) room_started = true;  // the host's own START starts the room for it
    if (is_relayed(m.kind)) {
      m.seat = mine;
      m.seq = ++own_seq;
    }
    const message_bytes b = encode(m);
    std::vector<std::uint8_t> bytes(b.bytes.begin(), b.bytes.begin() + static_cast<long>(b.size));
    if (is_relayed(m.kind)) {
      own_log.emplace_back(m.seq, bytes);
      if (own_log.size() > kept_for_resume) own_log.pop_front();
    }
    if (open && !cut) write_now(std::move(bytes));
  }

  void write_now(std::vector<std::uint8_t> bytes) {
    out_queue.push_back(std::move(bytes));
    if (!writing) write_next();
  }

  void write_next() {
    if (out_queue.empty() || !open || !socket) {
      writing = false;
      return;
    }
    writing = true;
    auto self = shared_from_this();
    const unsigned gen = generation;
    socket->async_write(asio::buffer(out_queue.front()), [self, gen](beast::error_code ec, std::size_t) {
      if (gen != self->generation || self->closing) return;
      if (ec)
        return self->lost("the connection to the server at " + self->where.text() + " was lost (" + one_line(ec) + ")");
      self->sent_bytes += self->out_queue.front().size();
      self->out_queue.pop_front();
      self->write_next();
    });
  }

  // --- The ticker -------------------------------------------------------------------------
  void arm_ticker() {
    if (!tick || closing) return;
    ticker.expires_after(tick_every);
    auto self = shared_from_this();
    ticker.async_wait([self](beast::error_code ec) {
      if (ec || self->closing) return;
      self->run_tick();
      self->arm_ticker();
    });
  }

  void run_tick() {
    if (tick && welcomed && !over) tick();
  }

  // --- Closing ----------------------------------------------------------------------------
  void close_gently() {
    closing = true;
    retry.cancel();
    ticker.cancel();
    if (!socket || !open) return shut();
    // What is queued (a BYE) goes first; the close follows it, or the socket is cut.
    auto self = shared_from_this();
    auto give_up = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(500));
    give_up->async_wait([self](beast::error_code) { self->shut(); });
    flush_then_close(give_up);
  }

  void flush_then_close(std::shared_ptr<asio::steady_timer> give_up) {
    auto self = shared_from_this();
    if (!socket) return;
    if (!out_queue.empty()) {
      socket->async_write(asio::buffer(out_queue.front()), [self, give_up](beast::error_code ec, std::size_t) {
        if (ec || !self->socket) return self->shut();
        self->out_queue.pop_front();
        self->flush_then_close(give_up);
      });
      return;
    }
    socket->async_close(ws::close_code::normal, [self, give_up](beast::error_code) {
      give_up->cancel();
      self->shut();
    });
  }
};

connection::connection(server_address where, const hello& first, std::function<void()> wake)
    : impl_(std::make_shared<impl>()) {
  impl_->where = std::move(where);
  impl_->first = first;
  impl_->wake = std::move(wake);
  impl_->cut_at = std::chrono::steady_clock::now();
  auto self = impl_;
  asio::post(impl_->io, [self] { self->connect(); });
  impl_->thread = std::thread([self] {
    for (;;) {
      try {
        self->io.run();
        return;
      } catch (const std::exception& e) {
        self->fail(std::string("the network failed: ") + e.what());
      }
    }
  });
}

connection::~connection() {
  auto self = impl_;
  asio::post(impl_->io, [self] { self->close_gently(); });
  if (impl_->thread.joinable()) impl_->thread.join();
}

void connection::send(message m) {
  auto self = impl_;
  asio::post(impl_->io, [self, m] {
    if (!self->closing && !self->over) self->send_now(m);
  });
}

bool connection::poll(connection_event& e) {
  const std::lock_guard<std::mutex> g(impl_->lock);
  if (impl_->events.empty()) return false;
  e = std::move(impl_->events.front());
  impl_->events.pop_front();
  return true;
}

bool connection::wait(connection_event& e, std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> g(impl_->lock);
  if (!impl_->arrived.wait_for(g, most, [&] { return !impl_->events.empty(); })) return false;
  e = std::move(impl_->events.front());
  impl_->events.pop_front();
  return true;
}

void connection::set_ticker(std::function<void()> tick, std::chrono::microseconds every) {
  auto self = impl_;
  asio::post(impl_->io, [self, tick = std::move(tick), every]() mutable {
    self->tick = std::move(tick);
    self->tick_every = every;
    self->arm_ticker();
  });
}

void connection::kick() {
  auto self = impl_;
  asio::post(impl_->io, [self] { self->run_tick(); });
}

std::uint64_t connection::bytes_sent() const { return impl_->sent_bytes.load(); }

seat connection::my_seat() const {
  // Written once on the network's thread before the welcomed event is queued; read after it.
  return impl_->mine;
}

}  // namespace net
