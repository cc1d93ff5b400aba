// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/server_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

#include "net/messages.h"

namespace server {
namespace {

// Turns the command line into server_options, checking each value before it is stored.
// parse_command_line walks the arguments once and picks a branch by option name; its two lambdas
// fetch a value and check its range through parse_number, and --listen goes on to parse_listen.
// The first mistake ends the walk with false and a message in error, while options handled before
// it stay set, so the result is to be used only after true.
bool parse_number(std::string_view text, unsigned long long lo, unsigned long long hi, unsigned long long& out) {
  if (text.empty()) return false;
  // from_chars takes no leading space or sign here and reports overflow in ec. The pointer test
  // refuses trailing text: "80x" stops at the x. A number out of range has already been written to
  // out, so out counts only when the result is true.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && out >= lo && out <= hi;
}

constexpr unsigned long long max_port = 65535;
constexpr unsigned long long most_connections = 1u << 20;
constexpr unsigned long long most_rooms = 1u << 20;
constexpr unsigned long long most_watchers = 1024;
constexpr unsigned long long most_log_mb = 1024;
constexpr unsigned long long most_logs_mb = 1u << 20;
constexpr std::size_t max_prefix = net::assigned_code_bytes - 2;  // leaves 26^2 codes at least

}  // namespace

bool parse_listen(const std::string& text, std::string& address, std::uint16_t& port) {
  std::string_view t = text;
  // The last colon splits off the port, since an IPv6 address has colons of its own: "[::1]:8490"
  // gives "[::1]" and "8490". With a colon at 0 the host would be empty, and front() below needs a
  // character.
  const std::size_t colon = t.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = t.substr(0, colon);
  if (host.front() == '[') {
    // Less than three characters means nothing between the brackets.
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    // "::1" ends up here: its last colon leaves ":" as the host.
    return false;  // an IPv6 address goes in brackets
  }
  unsigned long long p = 0;
  if (!parse_number(t.substr(colon + 1), 0, max_port, p)) return false;
  // Numbers only: a name would need a resolver, and would say less plainly where.
  const std::string numeric(host);
  // Sized for the larger of the two address forms, as inet_pton writes the binary address here;
  // just its verdict is used.
  unsigned char scratch[sizeof(in6_addr)];
  if (inet_pton(AF_INET, numeric.c_str(), scratch) != 1 && inet_pton(AF_INET6, numeric.c_str(), scratch) != 1)
    return false;
  // Both outputs are set after the last check, so a refused text leaves them as they were.
  address = numeric;
  port = static_cast<std::uint16_t>(p);
  return true;
}

bool parse_command_line(int argc, const char* const* argv, server_options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Steps i past the value, so the loop does not read it as an option. Whatever comes next is
    // taken, even if it begins with dashes.
    const auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    // The limits are inclusive, and the message names them. When it returns false, error is
    // already set, so the branches below just return.
    const auto number = [&](unsigned long long lo, unsigned long long hi, unsigned long long& n) {
      std::string_view v;
      if (!value(v)) return false;
      if (!parse_number(v, lo, hi, n)) {
        error = std::string(arg) + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                ", not '" + std::string(v) + "'";
        return false;
      }
      return true;
    };
    unsigned long long n = 0;
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      // The walk goes on after this, so a wrong option later in the line still makes the whole
      // call fail.
      o.show_help = true;
    } else if (arg == "--version") {
      o.show_version = true;
    } else if (arg == "--listen") {
      if (!value(v)) return false;
      if (!parse_listen(std::string(v), o.address, o.port)) {
        error = "--listen takes a numeric ADDRESS:PORT (an IPv6 address in brackets), not '" + std::string(v) + "'";
        return false;
      }
    } else if (arg == "--page") {
      if (!value(v)) return false;
      // An empty page_dir stands for no page at all, so an empty value is refused instead of
      // quietly turning the page off.
      if (v.empty()) {
        error = "--page takes the folder of the page's files";
        return false;
      }
      o.page_dir = std::string(v);
    } else if (arg == "--max-connections") {
      if (!number(1, most_connections, n)) return false;
      o.max_connections = n;
    } else if (arg == "--max-per-address") {
      // 0 is allowed here because it means no limit, whereas --max-connections starts at 1.
      if (!number(0, most_connections, n)) return false;
      o.max_per_address = n;
    } else if (arg == "--max-rooms") {
      if (!number(1, most_rooms, n)) return false;
      o.limits.max_rooms = n;
    } else if (arg == "--max-watchers") {
      if (!number(0, most_watchers, n)) return false;
      o.limits.max_watchers_per_room = n;
    } else if (arg == "--room-log-mb") {
      if (!number(1, most_log_mb, n)) return false;
      // MiB to bytes: 16 becomes 16 << 20 = 16777216. The cast comes first so that the shift is
      // done in size_t.
      o.limits.room_log_bytes = static_cast<std::size_t>(n) << 20;
    } else if (arg == "--logs-mb") {
      if (!number(1, most_logs_mb, n)) return false;
      o.limits.all_logs_bytes = static_cast<std::size_t>(n) << 20;
    } else if (arg == "--code-prefix") {
      if (!value(v)) return false;
      // The length is checked first, then one character outside A-Z turns letters false for good:
      // "AB" passes, "Ab" does not.
      bool letters = !v.empty() && v.size() <= max_prefix;
      for (char c : v) letters = letters && c >= 'A' && c <= 'Z';
      if (!letters) {
        error = "--code-prefix takes 1 to " + std::to_string(max_prefix) + " capital letters A-Z, not '" +
                std::string(v) + "'";
        return false;
      }
      o.limits.code_prefix = std::string(v);
    } else {
      error = "unknown option '" + std::string(arg) + "' (see --help)";
      return false;
    }
  }
  return true;
}

// The defaults are written out as text here, so a change to one in server_options, such as
// default_port, must be made here as well.
std::string usage_text() {
  return "Usage: sk-server [OPTION]...\n"
         "The meeting point of network play: rooms of two players, and watchers.\n"
         "\n"
         "  --listen ADDRESS:PORT    where to listen (default 127.0.0.1:8490; port 0: any free\n"
         "                           port; an IPv6 address in brackets, e.g. [::1]:8490)\n"
         "  --page FOLDER            also serve the page's files from FOLDER (index.html,\n"
         "                           index.js, index.wasm, its manifest, service worker and\n"
         "                           icons; nothing else) on the same port: /?host opens\n"
         "                           a room in the browser, /?join=CODE joins it\n"
         "  --max-connections N      open connections at most (default 4096)\n"
         "  --max-per-address N      open connections from one address at most (default 0:\n"
         "                           no limit, as behind a proxy; set it when listening on\n"
         "                           a network directly)\n"
         "  --max-rooms N            rooms at most (default 1000)\n"
         "  --max-watchers N         watchers a room takes (default 32)\n"
         "  --room-log-mb N          memory of a room's log in MiB (default 16); past it the\n"
         "                           match can no longer be watched from its start\n"
         "  --logs-mb N              memory of all rooms' logs together in MiB (default 1024)\n"
         "  --code-prefix LETTERS    every room code of this server begins with these\n"
         "                           letters (servers side by side behind one proxy)\n"
         "  --help                   show this help and exit\n"
         "  --version                show the version and exit\n"
         "\n"
         "The first line on standard output says where the server listens. SIGTERM and\n"
         "SIGINT end it. The protocol: /usr/share/doc/stezkovka/network-protocol.md.\n";
}

}  // namespace server
