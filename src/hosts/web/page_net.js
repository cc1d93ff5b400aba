// SPDX-License-Identifier: GPL-2.0-or-later
// Network play on the page: `?host` opens a room on the server the page came from,
// `?join=CODE` joins one. The WebSocket's messages go into the game's queue at once
// (net_connection.cpp) and wake a wait that stands for them. The room's code, the link
// for the other player and the network's state stand on the page's bar and in its
// title, never on the game's picture. Runs after page.js (a pre-js).
var SkNet = (function () {
  'use strict';

  var net = {};
  var params = new URLSearchParams(location.search);
  var socket = null, interval = null;

  net.wanted = function () {
    if (params.has('join')) return { mode: 2, name: params.get('join') || '' };
    if (params.has('host')) return { mode: 1, name: params.get('host') || '' };
    return { mode: 0, name: '' };
  };
  net.asked = function () { return params.has('join') || params.has('host'); };

  // --- the bar -------------------------------------------------------------------

  var bar = null, codeText = null, link = null, stateText = null;
  function barPart() {
    if (bar) return bar;
    var b = document.getElementById('sk-bar');
    if (!b) return null;
    bar = document.createElement('span');
    bar.id = 'sk-net';
    bar.style.cssText = 'color:#5f5;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;flex:0 1 auto';
    codeText = document.createElement('b');
    codeText.id = 'sk-net-code';
    link = document.createElement('a');
    link.id = 'sk-net-link';
    link.style.cssText = 'color:#5ff;margin-left:8px';
    link.hidden = true;
    stateText = document.createElement('span');
    stateText.id = 'sk-net-state';
    stateText.style.marginLeft = '8px';
    bar.appendChild(codeText);
    bar.appendChild(link);
    bar.appendChild(stateText);
    b.insertBefore(bar, document.getElementById('sk-notice'));
    return bar;
  }

  function title(text) {
    document.title = text ? 'STEZKOVKA+ - ' + text : 'STEZKOVKA+';
  }

  net.room = function (code, seat) {
    if (!barPart()) return;
    codeText.textContent = SkOwnWay.text('Mistnost ', 'Room ') + code + (seat === 2 ? SkOwnWay.text(' (divak)', ' (watching)') : '');
    if (seat === 0) {
      var url = location.origin + location.pathname + '?join=' + encodeURIComponent(code);
      link.href = url;
      link.textContent = url;
      link.title = SkOwnWay.text('Odkaz pro druheho hrace', 'A link for the other player');
      link.hidden = false;
    }
    title('room ' + code + ', ' + (seat === 0 ? 'green' : seat === 1 ? 'blue' : 'watching'));
  };

  net.status = function (text) {
    title(text);
    if (barPart()) stateText.textContent = text;
  };

  // The network part's lines (the window says them on its terminal).
  function said(line) {
    if (!net.asked() || !barPart()) return;
    stateText.textContent = line;
    document.body.setAttribute('data-net-said', line);
  }

  // --- the socket ----------------------------------------------------------------

  function deliver(data) {
    var buffer = Module._sk_web_net_buffer(), size = Module._sk_web_net_buffer_size();
    if (!buffer) return;
    if (typeof data === 'string') {
      Module._sk_web_net_message(0, 0);
      return;
    }
    var bytes = new Uint8Array(data);
    if (bytes.length > size - 1) {
      Module._sk_web_net_message(bytes.length, 1);  // refused there, unread
      return;
    }
    HEAPU8.set(bytes, buffer);
    Module._sk_web_net_message(bytes.length, 1);
  }

  net.open = function (room) {
    var url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/play' +
      (room ? '?room=' + encodeURIComponent(room) : '');
    try {
      socket = new WebSocket(url);
    } catch (e) {
      setTimeout(function () { Module._sk_web_net_closed(1006, 0); }, 0);
      return;
    }
    socket.binaryType = 'arraybuffer';
    var s = socket;
    s.onopen = function () {
      if (s === socket) Module._sk_web_net_opened();
    };
    s.onmessage = function (e) {
      if (s === socket) deliver(e.data);
    };
    s.onclose = function (e) {
      if (s !== socket) return;
      socket = null;
      var buffer = Module._sk_web_net_buffer(), n = 0;
      if (buffer && e.reason) {
        for (; n < e.reason.length && n < 120; ++n) HEAPU8[buffer + n] = e.reason.charCodeAt(n) & 0x7F;
      }
      Module._sk_web_net_closed(e.code, n);
    };
  };

  net.send = function (bytes) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
  };

  net.close = function () {
    var s = socket;
    socket = null;
    if (interval !== null) clearInterval(interval);
    interval = null;
    if (s) {
      try {
        s.close(1000);
      } catch (e) {}
    }
  };

  net.ticker = function (everyMs) {
    if (interval !== null) clearInterval(interval);
    interval = setInterval(function () { Module._sk_web_net_tick(); }, Math.max(1, everyMs));
  };

  var printErr = Module.printErr;
  Module.printErr = function (t) {
    if (typeof t === 'string' && t.indexOf('sk: ') === 0) said(t.slice(4));
    printErr(t);
  };

  return net;
})();
