// SPDX-License-Identifier: GPL-2.0-or-later
// Load on sk-server: N rooms of two real-time players on loopback, each player sending
// an INPUT every 5 ms (the protocol's promise period when nothing is typed), for a
// bounded time. Reports the server's processor time and memory per room, the relay
// latency (an INPUT's send to its arrival at the other player, which the INPUT's
// promise field carries as microseconds here), and the messages that really went.
// With --servers K the rooms are spread over K servers side by side (each one thread,
// its own code prefix), as behind a proxy.
// Usage: bench_server_load SK_SERVER [--rooms N] [--seconds S] [--period-ms P] [--threads T] [--servers K]
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cpu_time.h"
#include "net/messages.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using clock_type = std::chrono::steady_clock;

namespace {

// Options are clamped to these limits, so a run stays bounded whatever is typed: --rooms 9000 runs
// 5000 rooms, and --seconds 0 measures for one second.
constexpr int most_rooms = 5000;
constexpr double most_seconds = 60;
// The load already runs at full rate for this long before anything is measured, which keeps the
// start of the threads and timers out of the figures.
constexpr double warm_up_s = 2;
// 8,388,608 samples of four bytes, 32 MiB a worker. Arrivals past that still count as received,
// but their latency is not kept.
constexpr std::size_t most_samples_per_thread = 8u << 20;

clock_type::time_point t0;
// Microseconds since t0 in 32 bits, which wrap after about 71 minutes. Differences are taken
// unsigned, so one that spans the wrap still comes out right.
std::uint32_t now_us() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - t0).count());
}

struct server_process {
  pid_t pid = -1;
  int port = 0;
};

server_process start_server(const char* path, int rooms, const std::string& prefix) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  // Room to spare over what will be opened, at two connections a room: 1001 rooms ask for limits
  // of 1011 rooms and 2102 connections.
  const std::string max_rooms = std::to_string(rooms + 10), max_conn = std::to_string(2 * rooms + 100);
  server_process s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(path, path, "--listen", "127.0.0.1:0", "--max-rooms", max_rooms.c_str(), "--max-connections",
          max_conn.c_str(), "--code-prefix", prefix.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which then reads an empty line and gives up.
    _exit(127);
  }
  // The parent must drop its own write end, or the read below would never see the end of the pipe
  // if the child died before printing a newline.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  const auto colon = line.rfind(':');
  if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
    std::fprintf(stderr, "sk-server said: %s\n", line.c_str());
    std::exit(1);
  }
  s.port = std::atoi(line.c_str() + colon + 1);
  return s;
}

// The server's processor time (s), in user space and in the kernel, and its resident
// memory (kB), from /proc.
struct cpu_split {
  double user = 0, system = 0;
  double total() const { return user + system; }
};
// The second field of stat is the program's name in parentheses and may itself hold spaces or
// parentheses, so reading starts after the last ')'. What follows is field 3, hence the loop's
// start; user time is field 14 and kernel time field 15, both in clock ticks.
cpu_split server_cpu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15; ++i) {
    rest >> field;
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {static_cast<double>(utime) / tick, static_cast<double>(stime) / tick};
}
// Gives 0 when there is no VmRSS line, as when the process is gone.
long server_rss_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct player {
  explicit player(asio::io_context& io) : ws(io) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer in;
  net::seat seat = net::seat::host;
  // Counts START as well as INPUT: the host's START takes 1, so its first INPUT is 2, while the
  // guest's first INPUT is 1.
  std::uint32_t seq = 0;
  bool writing = false;
  // The write in progress reads from these bytes, so they must stay unchanged until its handler
  // clears `writing`.
  net::message_bytes out;
  std::uint64_t sent = 0, received = 0, skipped = 0;
};

// One thread runs each io_context, so the handlers of a worker's players never overlap and need no
// lock. The two flags are atomic because the main thread sets them while that thread reads them.
struct worker {
  asio::io_context io{1};
  std::vector<std::unique_ptr<player>> players;
  std::vector<std::uint32_t> samples;
  std::atomic<bool> measuring{false};
  std::atomic<bool> stopping{false};
  std::uint64_t errors = 0;
};

void open(player& p, int port) {
  tcp::resolver r(p.ws.get_executor());
  beast::get_lowest_layer(p.ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  // Without this, Nagle's algorithm could hold a small message back until earlier ones are
  // acknowledged, and that wait would show up as relay latency.
  beast::get_lowest_layer(p.ws).socket().set_option(tcp::no_delay(true));
  p.ws.binary(true);
  p.ws.handshake("127.0.0.1", "/play");
}

// Blocking, so it is only for setting up a room, before read_loop takes over the same buffer and
// stream.
net::message read_message(player& p) {
  p.in.clear();
  p.ws.read(p.in);
  net::message m;
  const auto* d = static_cast<const std::uint8_t*>(p.in.data().data());
  if (net::decode({d, p.in.size()}, m).result != net::verdict::ok) throw std::runtime_error("bad message from the server");
  return m;
}

void send(player& p, const net::message& m) {
  const net::message_bytes b = net::encode(m);
  p.ws.write(asio::buffer(b.bytes.data(), b.size));
}

// One room, set up step by step (blocking): HELLO, WELCOME, join, START.
void open_room(worker& w, int port) {
  auto host = std::make_unique<player>(w.io), guest = std::make_unique<player>(w.io);
  open(*host, port);
  net::hello h;
  h.rules_version = 1;
  send(*host, net::make_hello(h));
  const net::message welcome = read_message(*host);
  if (welcome.kind != net::type::welcome) throw std::runtime_error("no room");
  open(*guest, port);
  guest->seat = net::seat::guest;
  h.intent = net::intent::join;
  // The guest finds the room by the code the server gave the host in WELCOME, so the host's
  // exchange has to finish first.
  h.name = welcome.welcome.code;
  send(*guest, net::make_hello(h));
  if (read_message(*guest).kind != net::type::welcome) throw std::runtime_error("no join");
  read_message(*host);  // PEER joined
  send(*host, net::make_start(++host->seq, {0, 20, net::getch_slice_ms}));
  if (read_message(*guest).kind != net::type::start) throw std::runtime_error("no START");
  // Kept only once START has crossed the server; a failure before this throws and drops both
  // players. The handlers hold references to players, which stay valid as the vector grows because
  // it stores pointers.
  w.players.push_back(std::move(host));
  w.players.push_back(std::move(guest));
}

// Keeps one read going for each player: every completion starts the next, and an error ends the
// chain. Errors after `stopping` is set come from our own closing and are not counted.
void read_loop(worker& w, player& p) {
  p.in.clear();
  p.ws.async_read(p.in, [&w, &p](beast::error_code ec, std::size_t n) {
    if (ec) {
      if (!w.stopping) ++w.errors;
      return;
    }
    const auto* d = static_cast<const std::uint8_t*>(p.in.data().data());
    if (n >= 10 && d[0] == static_cast<std::uint8_t>(net::type::input)) {
      ++p.received;
      // The promise sits in bytes 6 to 9, lowest byte first: 0x10 0x27 0 0 is 10,000 us. The top
      // byte is widened to unsigned before the shift, to keep it out of an int's sign bit.
      const std::uint32_t sent = static_cast<std::uint32_t>(d[6] | d[7] << 8 | d[8] << 16) | static_cast<std::uint32_t>(d[9]) << 24;
      if (w.measuring && w.samples.size() < most_samples_per_thread) w.samples.push_back(now_us() - sent);
    }
    read_loop(w, p);
  });
}

// A stream allows one write at a time, so a tick that finds the last one unfinished is counted as
// skipped, not queued.
void tick(worker& w, player& p) {
  if (p.writing) {
    ++p.skipped;
    return;
  }
  net::input in;
  in.upto_ms = now_us();  // the send time rides in the promise: it never goes back
  p.out = net::encode(net::make_input(p.seat, ++p.seq, in));
  p.writing = true;
  p.ws.async_write(asio::buffer(p.out.bytes.data(), p.out.size), [&w, &p](beast::error_code ec, std::size_t) {
    p.writing = false;
    if (ec && !w.stopping) ++w.errors;
    if (!ec) ++p.sent;
  });
}

void run_ticks(worker& w, asio::steady_timer& timer, clock_type::time_point next, clock_type::duration period) {
  timer.expires_at(next);
  timer.async_wait([&w, &timer, next, period](beast::error_code ec) {
    if (ec || w.stopping) return;
    for (auto& p : w.players) tick(w, *p);
    // The next deadline comes from the last deadline, not from the present time, so small delays
    // do not add up: due at 100 ms and run at 101, the next is still 105. Run at 112, it becomes
    // 117.
    clock_type::time_point after = next + period;
    if (after < clock_type::now()) after = clock_type::now() + period;  // behind: no catching up in a burst
    run_ticks(w, timer, after, period);
  });
}

// Reorders v, putting only the k-th value in its sorted place. Of 1000 samples, 0.99 takes index
// 990, and 1.0 is held to index 999, the largest. Microseconds go in, milliseconds come out.
double percentile(std::vector<std::uint32_t>& v, double q) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SK_SERVER [--rooms N] [--seconds S] [--period-ms P] [--threads T]\n", argv[0]);
    return 2;
  }
  int rooms = 1000, threads = 4, server_count = 1;
  double seconds = 10, period_ms = 5;
  // Options come in pairs, so a last option without its value is ignored.
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rooms") rooms = std::clamp(std::atoi(argv[i + 1]), 1, most_rooms);
    else if (a == "--seconds") seconds = std::clamp(std::atof(argv[i + 1]), 1.0, most_seconds);
    else if (a == "--period-ms") period_ms = std::clamp(std::atof(argv[i + 1]), 1.0, 1000.0);
    else if (a == "--threads") threads = std::clamp(std::atoi(argv[i + 1]), 1, 64);
    else if (a == "--servers") server_count = std::clamp(std::atoi(argv[i + 1]), 1, 26);
  }
  // Writing to a connection the server has closed must come back as an error to count, not end the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  t0 = clock_type::now();
  std::vector<server_process> servers;
  // Each server gets one capital letter as its prefix, hence at most 26. The added one covers the
  // remainder: 1000 rooms over 3 servers allow 334 each, and the first does get 334.
  for (int k = 0; k < server_count; ++k)
    servers.push_back(start_server(argv[1], rooms / server_count + 1, std::string(1, static_cast<char>('A' + k))));
  const auto cpu_all = [&] {
    cpu_split c;
    for (const auto& s : servers) {
      const cpu_split one = server_cpu(s.pid);
      c.user += one.user;
      c.system += one.system;
    }
    return c;
  };
  const auto rss_all = [&] {
    long kb = 0;
    for (const auto& s : servers) kb += server_rss_kb(s.pid);
    return kb;
  };
  const long rss_empty = rss_all();

  std::vector<std::unique_ptr<worker>> workers;
  for (int i = 0; i < threads; ++i) workers.push_back(std::make_unique<worker>());
  const auto setup_start = clock_type::now();
  try {
    // Both players of a room go to the same worker. With 4 threads and 3 servers, room 5 lands on
    // worker 1 and server 2.
    for (int r = 0; r < rooms; ++r) open_room(*workers[r % threads], servers[r % server_count].port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setting up the rooms: %s\n", e.what());
    for (const auto& sp : servers) kill(sp.pid, SIGKILL);
    return 1;
  }
  const double setup_s = std::chrono::duration<double>(clock_type::now() - setup_start).count();
  const long rss_rooms = rss_all();

  const auto period = std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double, std::milli>(period_ms));
  std::vector<std::thread> running;
  std::vector<std::unique_ptr<asio::steady_timer>> timers;
  // The reads and the first timer are queued before the thread starts, since run() returns at once
  // when it has no work. Timers are held by pointer because run_ticks keeps a reference while the
  // vector grows.
  for (auto& w : workers) {
    for (auto& p : w->players) read_loop(*w, *p);
    timers.push_back(std::make_unique<asio::steady_timer>(w->io));
    run_ticks(*w, *timers.back(), clock_type::now() + period, period);
    running.emplace_back([&io = w->io] { io.run(); });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(warm_up_s));
  std::uint64_t received_before = 0, sent_before = 0;
  for (auto& w : workers) {
    for (auto& p : w->players) received_before += p->received, sent_before += p->sent;
    w->measuring = true;
  }
  const cpu_split c0 = cpu_all();
  const double own0 = cpu_seconds();
  const auto m0 = clock_type::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const cpu_split c1 = cpu_all();
  const double own1 = cpu_seconds();
  const double cpu0 = c0.total(), cpu1 = c1.total();
  // The measured length, not the one asked for, divides the rates, as a sleep may last longer.
  const double window = std::chrono::duration<double>(clock_type::now() - m0).count();
  std::uint64_t received = 0, sent = 0, skipped = 0, errors = 0;
  for (auto& w : workers) {
    w->measuring = false;
    for (auto& p : w->players) received += p->received, sent += p->sent, skipped += p->skipped;
  }
  // Taken while the connections are still open, so it shows the rooms under load.
  const long rss_run = rss_all();
  for (auto& w : workers) {
    // Set before the sockets close, so that the reads and writes this breaks off are not taken for
    // errors. The closing is posted to run on the worker's own thread, and stop() then lets the
    // join below return.
    w->stopping = true;
    asio::post(w->io, [&w] {
      for (auto& p : w->players) beast::get_lowest_layer(p->ws).close();
      w->io.stop();
    });
  }
  for (auto& t : running) t.join();
  int clean_exits = 0;
  for (const auto& sp : servers) {
    kill(sp.pid, SIGTERM);
    int status = 0;
    waitpid(sp.pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++clean_exits;
  }

  std::vector<std::uint32_t> all;
  for (auto& w : workers) {
    all.insert(all.end(), w->samples.begin(), w->samples.end());
    errors += w->errors;
  }
  // Each INPUT reaches one other player, so 1000 rooms at 5 ms should relay 400,000 messages a
  // second.
  const double wanted = 2.0 * rooms * 1000.0 / period_ms;
  const double got = static_cast<double>(received - received_before) / window;
  std::printf("rooms %d on %d server(s), players %d, an INPUT every %.1f ms each, %.1f s measured after %.0f s (set-up %.1f s)\n",
              rooms, server_count, 2 * rooms, period_ms, window, warm_up_s, setup_s);
  std::printf("relayed: %.0f messages/s of %.0f wanted (%.3f); sent %.0f/s; skipped ticks (a write still going) %llu; errors %llu\n",
              got, wanted, got / wanted, static_cast<double>(sent - sent_before) / window,
              static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(errors));
  // For example, 8 s of processor time in a 10 s window is 80 % of a core; over 4,000,000 messages
  // that is 2 us each, and over 1000 rooms 0.08 % each.
  std::printf("servers' CPU: %.1f %% of one core (%.2f us per relayed message, %.3f %% of a core per room)\n",
              100 * (cpu1 - cpu0) / window, 1e6 * (cpu1 - cpu0) / std::max(1.0, got * window),
              100 * (cpu1 - cpu0) / window / rooms);
  std::printf("  of which in the kernel (TCP on loopback, both ends' delivery): %.1f %% of one core\n",
              100 * (c1.system - c0.system) / window);
  std::printf("servers' memory: %ld kB empty, %ld kB with the rooms (%.1f kB per room), %ld kB after the run (%.1f kB per room)\n",
              rss_empty, rss_rooms, static_cast<double>(rss_rooms - rss_empty) / rooms, rss_run,
              static_cast<double>(rss_run - rss_empty) / rooms);
  std::printf("relay latency (send to arrival at the other player): median %.3f ms, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms (%zu samples)\n",
              percentile(all, 0.5), percentile(all, 0.99), percentile(all, 0.999), percentile(all, 1.0), all.size());
  std::printf("load generator CPU: %.1f %% of one core over %d threads\n", 100 * (own1 - own0) / window, threads);
  std::printf("sk-servers that ended with 0 on SIGTERM: %d of %d\n", clean_exits, server_count);
  // Only connection errors fail the run; a low relay rate or a high latency is printed but leaves
  // the status at 0.
  return errors == 0 ? 0 : 1;
}
