// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's JavaScript (net_library.js over page_net.js) does for network play:
// the browser's WebSocket to the server the page came from, and the room on the page's
// bar and in its title. Each call returns at once; the socket's events come back
// through the sk_web_net_* exports of net_connection.cpp.
#pragma once

#include <cstdint>

extern "C" {

// sk_js_wait's `until_key` flag for a wait that a message from the server ends early.
constexpr int sk_wait_network = 2;

// What the page was opened for: 0 play alone, 1 host a room (`?host`, or `?host=NAME`:
// the name written to `name`), 2 join one (`?join=CODE`). At most `size` - 1 letters.
int sk_js_net_wanted(char* name, int size);
// The page's own server, HOST:PORT (location.host).
void sk_js_net_server(char* out, int size);
// The WebSocket to /play of the page's own server (with ?room=ROOM when one is given).
void sk_js_net_open(const char* room);
void sk_js_net_send(const std::uint8_t* bytes, int size);
void sk_js_net_close();
// The sk_web_net_retry export is called once after `after_ms`.
void sk_js_net_retry(double after_ms);
// The sk_web_net_tick export is called this often (the promises go out from it).
void sk_js_net_ticker(double every_ms);
// The server took the page into room `code`, as seat 0 (host, green), 1 (guest, blue)
// or 2 (a watcher): the bar shows the code, and the host's the link for the other player.
void sk_js_net_room(const char* code, int seat);
// The network's state: on the bar and in the title.
void sk_js_net_status(const char* text);
// A sleep in sk_js_wait with sk_wait_network ends now.
void sk_js_net_wake();

}  // extern "C"
