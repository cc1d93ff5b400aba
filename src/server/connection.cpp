// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/connection.h"

#include "server/page_http.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

namespace server {
namespace {

// Carries a connection from its HTTP request to its end. An http_session reads one request: an
// upgrade on /play hands socket and slot to a ws_session, anything else gets the page or a 404.
// The ws_session limits and decodes what arrives and passes it to the lobby, which answers through
// the hub; the hub finds the session by its id. All writing goes through pump. The hub holds
// sessions weakly, so it is the handlers of pending operations that keep them alive. Nothing here
// locks, so handlers and hub calls must run one at a time.
constexpr auto as_duration(double s) { return std::chrono::milliseconds(static_cast<long long>(s * 1000)); }
constexpr std::size_t max_close_reason = 120;  // a close frame holds 123 bytes of reason

std::uint64_t os_random() {
  // std::random_device reads the kernel's source (getrandom) on Linux.
  static std::random_device device;
  // Two 32-bit draws fill the 64 bits, one the upper half and one the lower.
  return static_cast<std::uint64_t>(device()) << 32 | device();
}

}  // namespace

// The connection counts in the total and under its address while the slot lives. The slot moves
// along with the socket, so an upgrade is not counted a second time.
connection_slot::connection_slot(hub* h, const asio::ip::address& from) : hub_(h), from_(from) {
  ++hub_->connections;
  ++hub_->per_address[from_.to_string()];
}
connection_slot::~connection_slot() {
  // A slot without a hub gives nothing back; a moved-from slot has to end up so, or its connection
  // would be subtracted twice.
  if (!hub_) return;
  --hub_->connections;
  const auto it = hub_->per_address.find(from_.to_string());
  // The entry goes at zero, so the map holds just the addresses with a connection open.
  if (it != hub_->per_address.end() && --it->second == 0) hub_->per_address.erase(it);
}

// --- The HTTP request --------------------------------------------------------------

http_session::http_session(tcp::socket&& socket, hub& h, connection_slot slot)
    : stream_(std::move(socket)), hub_(h), slot_(std::move(slot)), buffer_(max_request_header_bytes) {}

void http_session::start() {
  parser_.emplace();
  parser_->header_limit(max_request_header_bytes);
  // One deadline covers the whole request, so sending it byte by byte does not extend the time.
  stream_.expires_after(as_duration(request_limit_s));
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void http_session::on_read(beast::error_code ec) {
  // A request too long, cut off, slow or not HTTP at all: the connection just ends.
  if (ec) return;
  const auto& request = parser_->get();
  const std::string_view target(request.target().data(), request.target().size());
  // The query is for a proxy in front (docs/network-server.md), not for us.
  const std::string_view path = target.substr(0, target.find('?'));
  if (websocket::is_upgrade(request) && path == "/play") {
    stream_.expires_never();
    const client_id id = hub_.next_id();
    auto s = std::make_shared<ws_session>(stream_.release_socket(), hub_, id, std::move(slot_));
    // Registered before the handshake, so that the sweep already sees the session and a failed
    // handshake has an entry to remove.
    hub_.opened(s);
    // The release moves the request out of the parser, so `request` and the views into it are not
    // to be used after this.
    s->start(parser_->release());
    return;
  }
  if (hub_.page) return serve_page(std::move(stream_), std::move(slot_), request, path, *hub_.page);
  not_found(request.version(), request.method() == http::verb::head);
}

void http_session::not_found(unsigned version, bool head) {
  response_ = {http::status::not_found, version};
  response_.set(http::field::server, "sk-server");
  response_.set(http::field::content_type, "text/plain");
  response_.keep_alive(false);
  response_.body() = "not found\n";
  response_.prepare_payload();
  if (head) response_.body().clear();  // the length of the body it would have, without it
  http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
    // Ending the sending side tells the client that the answer is complete; the socket closes with
    // the session.
    beast::error_code ignored;
    self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  });
}

// --- The WebSocket -------------------------------------------------------------------

ws_session::ws_session(tcp::socket&& socket, hub& h, client_id id, connection_slot slot)
    : ws_(std::move(socket)),
      hub_(h),
      id_(id),
      slot_(std::move(slot)),
      in_(net::max_message_bytes),
      cut_off_(h.io()),
      opened_s_(h.now_s()),
      last_message_s_(opened_s_),
      messages_(make_bucket(max_messages_per_s, message_burst, opened_s_)),
      bytes_(make_bucket(max_bytes_per_s, byte_burst, opened_s_)) {}

void ws_session::start(http::request<http::empty_body> request) {
  websocket::stream_base::timeout t{};
  t.handshake_timeout = as_duration(request_limit_s);
  t.idle_timeout = websocket::stream_base::none();  // silence is the sweep's (per message)
  t.keep_alive_pings = false;
  ws_.set_option(t);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& r) { r.set(http::field::server, "sk-server"); }));
  ws_.read_message_max(net::max_message_bytes);
  ws_.auto_fragment(false);
  ws_.binary(true);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->finish();
    self->read();
  });
}

void ws_session::read() {
  ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->on_read(ec, n); });
}

void ws_session::on_read(beast::error_code ec, std::size_t n) {
  if (ec) return finish();  // closed, cut off, or a message over 1024 bytes
  if (closing_) return;
  const double now = hub_.now_s();
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(in_.data().data()), n);
  if (!ws_.got_binary()) {
    hub_.drop(id_, "a text message");
  } else if (!take(messages_, 1, now) || !take(bytes_, static_cast<double>(n), now)) {
    hub_.drop(id_, "sending too fast");
  } else {
    last_message_s_ = now;
    net::message m;
    const net::decoded d = net::decode(bytes, m);
    // The first message goes to hello whatever the decoder made of it, with the verdict alongside;
    // later ones reach the lobby only if they decoded well.
    if (!said_hello_) {
      said_hello_ = true;
      hub_.rooms().hello(id_, d, m, hub_, now);
    } else if (d.result == net::verdict::ok) {
      hub_.rooms().receive(id_, m, bytes, hub_, now);
    } else {
      hub_.drop(id_, d.error);
    }
  }
  // `bytes` looks into this buffer, so it is emptied only after the lobby has returned. Handling
  // the message may have set closing_, and then no new read starts.
  in_.consume(n);
  if (!closing_) read();
}

void ws_session::send(std::span<const std::uint8_t> bytes) {
  if (closing_ || bytes.size() > net::max_encoded_bytes) return;
  // The message being written still counts here, as it leaves the queue when its write is done.
  if (out_.size() >= max_queued_messages) return drop_later("too slow to read what is sent");
  out_message& m = out_.emplace_back();
  std::copy(bytes.begin(), bytes.end(), m.bytes.begin());
  m.size = static_cast<std::uint16_t>(bytes.size());
  pump();
}

void ws_session::follow(std::shared_ptr<const room_log> log) {
  log_ = std::move(log);
  cursor_ = log_->first();
  pump();
}

void ws_session::drop_later(std::string reason) {
  if (dropping_) return;
  dropping_ = true;
  // Not from inside the lobby's own call that is sending.
  asio::post(hub_.io(), [self = shared_from_this(), reason = std::move(reason)] { self->hub_.drop(self->id_, reason); });
}

// Starts the next write if none is under way, and each successful write calls it again, for a
// Beast stream allows one write at a time. Queued messages go first, then the room's log, then the
// close frame, so a close waits for what was there before it.
void ws_session::pump() {
  if (writing_ || finished_) return;
  const auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->writing_ = false;
    if (self->writing_from_queue_) self->out_.pop_front();
    self->writing_chunk_.reset();
    if (ec) return self->finish();
    self->pump();
  };
  if (!out_.empty()) {
    writing_ = writing_from_queue_ = true;
    ws_.async_write(asio::buffer(out_.front().bytes.data(), out_.front().size), done);
    return;
  }
  if (log_ && cursor_ < log_->end()) {
    if (cursor_ < log_->first()) {
      // The log has let go of entries this watcher still needed: at cursor 40 with first() at 55,
      // 40 to 54 are gone. Without the reset, pump would stop here every time and not get to the
      // close frame.
      log_.reset();
      return drop_later("fell behind the room's log");
    }
    const room_log::entry e = log_->at(cursor_++);
    writing_ = true;
    writing_from_queue_ = false;
    // Keeps the entry's bytes alive until the write is done, even if the log drops the entry
    // meanwhile.
    writing_chunk_ = e.keep;
    ws_.async_write(asio::buffer(e.bytes.data(), e.bytes.size()), done);
    return;
  }
  if (closing_ && !close_sent_) {
    close_sent_ = writing_ = true;
    ws_.async_close(close_reason_, [self = shared_from_this()](beast::error_code) {
      self->writing_ = false;
      self->finish();
    });
  }
}

void ws_session::end(std::uint16_t code, std::string_view reason) {
  // The first reason stands; a later call changes neither code nor text.
  if (closing_ || finished_) return;
  closing_ = true;
  const std::string_view cut = reason.substr(0, max_close_reason);
  close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), beast::string_view(cut.data(), cut.size()));
  cut_off_.expires_after(as_duration(closing_limit_s));
  // If the other side does not complete the close in time, the socket is cut. An error here means
  // that finish cancelled the timer.
  cut_off_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    beast::get_lowest_layer(self->ws_).close();
    self->finish();
  });
  pump();
}

void ws_session::sweep(double now_s) {
  if (closing_ || finished_) return;
  if (!said_hello_ && now_s - opened_s_ > hello_limit_s) return hub_.drop(id_, "no HELLO in 10 s");
  if (now_s - last_message_s_ > silence_limit_s) hub_.drop(id_, "silent for 30 s");
}

void ws_session::finish() {
  // A failed read, a failed write, the end of the close and the timer can each come here; the
  // first does the work, so the lobby hears of it once.
  if (finished_) return;
  finished_ = true;
  cut_off_.cancel();
  beast::get_lowest_layer(ws_).close();
  hub_.closed(id_);
}

// --- The hub -------------------------------------------------------------------------

hub::hub(asio::io_context& io, const lobby_limits& limits) : io_(io), lobby_(limits, os_random) {}

double hub::now_s() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void hub::opened(const std::shared_ptr<ws_session>& s) { sessions_[s->id()] = s; }

void hub::closed(client_id id) {
  // Erased before the lobby is told, so whatever it sends to this id in reply finds no session and
  // is dropped.
  sessions_.erase(id);
  lobby_.gone(id, *this, now_s());
}

std::shared_ptr<ws_session> hub::find(client_id c) const {
  const auto it = sessions_.find(c);
  return it == sessions_.end() ? nullptr : it->second.lock();
}

void hub::send(client_id to, std::span<const std::uint8_t> bytes) {
  if (auto s = find(to)) s->send(bytes);
}

void hub::close(client_id c, std::uint16_t code, std::string_view reason) {
  if (auto s = find(c)) s->end(code, reason);
}

void hub::follow(client_id watcher, std::shared_ptr<const room_log> log) {
  if (auto s = find(watcher)) s->follow(std::move(log));
}

void hub::log_grew(client_id watcher) {
  if (auto s = find(watcher)) s->log_grew();
}

void hub::drop(client_id c, std::string_view reason) {
  // The lobby goes first, while the session still accepts messages; after close, send refuses
  // them.
  lobby_.drop(c, reason, *this, now_s());
  close(c, close_policy, reason);
}

void hub::sweep() {
  const double now = now_s();
  lobby_.expire(*this, now);
  std::vector<std::shared_ptr<ws_session>> all;
  all.reserve(sessions_.size());
  // Gathered as strong pointers first, so that each session outlives its sweep and the second loop
  // does not depend on the map staying unchanged.
  for (const auto& [id, weak] : sessions_)
    if (auto s = weak.lock()) all.push_back(std::move(s));
  for (const auto& s : all) s->sweep(now);
}

}  // namespace server
