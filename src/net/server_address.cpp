// SPDX-License-Identifier: GPL-2.0-or-later
// The server's address as a player writes it (net/connection.h): apart from the
// connection itself, so that every transport (the window's, the page's) reads it alike.
#include "net/connection.h"

namespace net {

// Turns a written server address into a host and a port and back again. Parsing splits the text,
// checks both halves and fills the result only at the end, so a failure leaves it empty and gives
// the reason. Writing puts brackets around a host with a colon, so that the port can be told apart
// when it is read again.
std::string server_address::text() const {
  return host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
}

bool parse_server_address(std::string_view text, server_address& out, std::string& why) {
  out = {};
  std::string_view host = text, port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      why = "an IPv6 address is written [ADDRESS]:PORT";
      return false;
    }
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        why = "an IPv6 address is written [ADDRESS]:PORT";
        return false;
      }
      port = rest.substr(1);
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty()) {
    why = "no server named (HOST:PORT)";
    return false;
  }
  for (const char c : host)
    if (c <= ' ' || c == '/' || c == '@' || static_cast<unsigned char>(c) >= 0x7F) {
      why = "not a server's name or address: " + std::string(host);
      return false;
    }
  unsigned long number = default_port;
  // Without a colon the default port stands, but a trailing one, as in "name:", promises a port
  // and is refused.
  if (!port.empty() || text.back() == ':') {
    if (port.empty() || port.size() > 5) {
      why = "not a port: " + std::string(port);
      return false;
    }
    number = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') {
        why = "not a port: " + std::string(port);
        return false;
      }
      // Five digits at most give 99999, so this cannot overflow before the range check.
      number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number == 0 || number > 65535) {
      why = "not a port: " + std::string(port);
      return false;
    }
  }
  out.host = std::string(host);
  // Written from the number, so leading zeros vanish: "00080" becomes "80".
  out.port = std::to_string(number);
  return true;
}

}  // namespace net
