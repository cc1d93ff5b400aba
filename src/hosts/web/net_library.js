// SPDX-License-Identifier: GPL-2.0-or-later
// The backend's calls for network play (net_js.h); the page's side is page_net.js.
mergeInto(LibraryManager.library, {
  sk_js_net_wanted: function (name, size) {
    var w = SkNet.wanted();
    stringToUTF8(w.name, name, size);
    return w.mode;
  },
  sk_js_net_open: function (room) {
    SkNet.open(UTF8ToString(room));
  },
  sk_js_net_send: function (bytes, size) {
    SkNet.send(HEAPU8.slice(bytes, bytes + size));
  },
  sk_js_net_close: function () {
    SkNet.close();
  },
  sk_js_net_retry: function (afterMs) {
    setTimeout(function () { Module._sk_web_net_retry(); }, afterMs);
  },
  sk_js_net_ticker: function (everyMs) {
    SkNet.ticker(everyMs);
  },
  sk_js_net_room: function (code, seat) {
    SkNet.room(UTF8ToString(code), seat);
  },
  sk_js_net_status: function (text) {
    SkNet.status(UTF8ToString(text));
  },
  sk_js_net_wake: function () {
    // Not from inside the game's call: the wait is wound up again once it has returned.
    queueMicrotask(function () { SkPage.wakeFor(2); });
  },
  sk_js_net_server: function (out, size) {
    stringToUTF8(location.host, out, size);
  },
});
