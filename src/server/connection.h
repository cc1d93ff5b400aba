// SPDX-License-Identifier: GPL-2.0-or-later
// One client's connection: its HTTP request, then its WebSocket, the limits on what it
// sends and the queue of what goes to it. Private to server/listener.cpp.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/messages.h"
#include "server/lobby.h"
#include "server/page_files.h"
#include "server/room_log.h"
#include "server/token_bucket.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The limits on what one client sends (docs/network-protocol.md).
constexpr double max_messages_per_s = 200, message_burst = 400;
constexpr double max_bytes_per_s = 64 * 1024, byte_burst = 64 * 1024;
constexpr double silence_limit_s = 30;
constexpr double hello_limit_s = 10;     // from the connection to its HELLO
constexpr double request_limit_s = 10;   // for the HTTP request and the WebSocket handshake
constexpr double closing_limit_s = 5;    // a client that will not take its close is cut off
constexpr std::size_t max_request_header_bytes = 8 * 1024;
// Messages queued for a client that reads too slowly: some 10 s of a match.
constexpr std::size_t max_queued_messages = 2048;

class hub;

// Counts a connection in the hub while it is open.
class connection_slot {
 public:
  connection_slot(hub* h, const asio::ip::address& from);
  connection_slot(connection_slot&& o) noexcept : hub_(o.hub_), from_(o.from_) { o.hub_ = nullptr; }
  connection_slot(const connection_slot&) = delete;
  connection_slot& operator=(const connection_slot&) = delete;
  ~connection_slot();

 private:
  hub* hub_;
  asio::ip::address from_;
};

// The WebSocket of one client, once its upgrade was accepted.
class ws_session : public std::enable_shared_from_this<ws_session> {
 public:
  ws_session(tcp::socket&& socket, hub& h, client_id id, connection_slot slot);
  void start(http::request<http::empty_body> request);

  void send(std::span<const std::uint8_t> bytes);
  void follow(std::shared_ptr<const room_log> log);
  void log_grew() { pump(); }
  // Closes after what is queued (and the log followed) has gone out.
  void end(std::uint16_t code, std::string_view reason);
  // Once a second: drops a client silent too long.
  void sweep(double now_s);
  client_id id() const { return id_; }

 private:
  struct out_message {
    std::array<std::uint8_t, net::max_encoded_bytes> bytes;
    std::uint16_t size;
  };
  void read();
  void on_read(beast::error_code ec, std::size_t n);
  void pump();
  void finish();
  void drop_later(std::string reason);

  websocket::stream<beast::tcp_stream> ws_;
  hub& hub_;
  client_id id_;
  connection_slot slot_;
  beast::flat_buffer in_;
  std::deque<out_message> out_;
  std::shared_ptr<const room_log> log_;
  std::uint64_t cursor_ = 0;
  std::shared_ptr<const void> writing_chunk_;
  bool writing_from_queue_ = false;
  bool writing_ = false;
  bool said_hello_ = false;
  bool closing_ = false;
  bool close_sent_ = false;
  bool finished_ = false;
  bool dropping_ = false;  // a drop is on its way
  websocket::close_reason close_reason_;
  asio::steady_timer cut_off_;
  double opened_s_;
  double last_message_s_;
  token_bucket messages_;
  token_bucket bytes_;
};

// The HTTP request before the upgrade: /play becomes a WebSocket, anything else 404.
class http_session : public std::enable_shared_from_this<http_session> {
 public:
  http_session(tcp::socket&& socket, hub& h, connection_slot slot);
  void start();

 private:
  void on_read(beast::error_code ec);
  void not_found(unsigned version, bool head);

  beast::tcp_stream stream_;
  hub& hub_;
  connection_slot slot_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
};

// The clients and the rooms: the lobby's sink, the table of connections, the sweep.
class hub final : public sink {
 public:
  hub(asio::io_context& io, const lobby_limits& limits);
  asio::io_context& io() { return io_; }
  lobby& rooms() { return lobby_; }
  double now_s() const;

  void opened(const std::shared_ptr<ws_session>& s);
  void closed(client_id id);
  client_id next_id() { return ++last_id_; }
  std::size_t connections = 0;  // open TCP connections, counted by connection_slot
  std::unordered_map<std::string, std::size_t> per_address;  // the same, by the client's address
  // The page's files for plain HTTP requests (--page); nullptr: every other path is 404.
  const page_files* page = nullptr;

  void send(client_id to, std::span<const std::uint8_t> bytes) override;
  void close(client_id c, std::uint16_t code, std::string_view reason) override;
  void follow(client_id watcher, std::shared_ptr<const room_log> log) override;
  void log_grew(client_id watcher) override;
  // The lobby drops it if it is in a room; the connection ends either way.
  void drop(client_id c, std::string_view reason);

  void sweep();

 private:
  std::shared_ptr<ws_session> find(client_id c) const;
  asio::io_context& io_;
  lobby lobby_;
  std::unordered_map<client_id, std::weak_ptr<ws_session>> sessions_;
  client_id last_id_ = 0;
};

}  // namespace server
