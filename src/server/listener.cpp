// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/listener.h"

#include <sys/resource.h>

#include <boost/asio/signal_set.hpp>
#include <chrono>
#include <csignal>
#include <memory>

#include "server/connection.h"

namespace server {
namespace {

constexpr auto sweep_period = std::chrono::seconds(1);
// After a failed accept (no file descriptors left, say): a pause, not a spin.
constexpr auto accept_retry = std::chrono::milliseconds(100);
constexpr rlim_t spare_descriptors = 64;

// Enough file descriptors for the connections allowed, as far as the hard limit goes.
void raise_descriptor_limit(std::size_t connections) {
  rlimit l{};
  if (getrlimit(RLIMIT_NOFILE, &l) != 0) return;
  const rlim_t want = static_cast<rlim_t>(connections) + spare_descriptors;
  if (l.rlim_cur >= want) return;
  l.rlim_cur = l.rlim_max == RLIM_INFINITY ? want : std::min(want, l.rlim_max);
  setrlimit(RLIMIT_NOFILE, &l);
}

class listener {
 public:
  listener(asio::io_context& io, hub& h, tcp::endpoint at, std::size_t max_connections, std::size_t max_per_address,
           std::string& error)
      : io_(io),
        hub_(h),
        acceptor_(io),
        retry_(io),
        sweep_(io),
        max_connections_(max_connections),
        max_per_address_(max_per_address) {
    beast::error_code ec;
    acceptor_.open(at.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(at, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) error = "cannot listen on " + describe(at) + ": " + ec.message();
  }
  tcp::endpoint where() const { return acceptor_.local_endpoint(); }
  static std::string describe(const tcp::endpoint& e) {
    const std::string a = e.address().to_string();
    return (e.address().is_v6() ? "[" + a + "]" : a) + ":" + std::to_string(e.port());
  }
  void start() {
    accept();
    sweep();
  }
  void stop() {
    beast::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
    sweep_.cancel();
  }

 private:
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {
        retry_.expires_after(accept_retry);
        retry_.async_wait([this](beast::error_code e) {
          if (!e) accept();
        });
        return;
      }
      beast::error_code ignored;
      const tcp::endpoint from = socket.remote_endpoint(ignored);
      if (ignored || hub_.connections >= max_connections_ || over_address_limit(from.address())) {
        // Full: the connection ends at once, before it costs anything.
        socket.close(ignored);
      } else {
        socket.set_option(tcp::no_delay(true), ignored);  // small messages, at once
        std::make_shared<http_session>(std::move(socket), hub_, connection_slot(&hub_, from.address()))->start();
      }
      accept();
    });
  }
  bool over_address_limit(const asio::ip::address& a) const {
    if (max_per_address_ == 0) return false;
    const auto it = hub_.per_address.find(a.to_string());
    return it != hub_.per_address.end() && it->second >= max_per_address_;
  }
  void sweep() {
    sweep_.expires_after(sweep_period);
    sweep_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      hub_.sweep();
      sweep();
    });
  }

  asio::io_context& io_;
  hub& hub_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  asio::steady_timer sweep_;
  std::size_t max_connections_;
  std::size_t max_per_address_;
};

}  // namespace

int run(const server_options& o, const std::function<void(const std::string&)>& listening, std::string& error) {
  beast::error_code ec;
  const asio::ip::address address = asio::ip::make_address(o.address, ec);
  if (ec) {
    error = "not a numeric address: " + o.address;
    return 1;
  }
  // The page is read and compressed once, before anything listens; it outlives the
  // connections that send it.
  page_files page;
  if (!o.page_dir.empty() && !load_page_files(o.page_dir, page, error)) return 1;
  raise_descriptor_limit(o.max_connections);
  // A peer that goes away mid-write is an error code, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // The connections still open at the end are destroyed with the io_context's queue of
  // operations; they count themselves out of the hub, so the hub outlives that queue.
  auto io = std::make_unique<asio::io_context>(1);
  hub h(*io, o.limits);
  if (!o.page_dir.empty()) h.page = &page;
  {
    listener l(*io, h, tcp::endpoint(address, o.port), o.max_connections, o.max_per_address, error);
    if (!error.empty()) return 1;
    asio::signal_set signals(*io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code e, int) {
      if (e) return;
      l.stop();
      io->stop();
    });
    l.start();
    listening(listener::describe(l.where()));
    io->run();
  }
  io.reset();
  return 0;
}

}  // namespace server
