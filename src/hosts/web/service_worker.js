// SPDX-License-Identifier: GPL-2.0-or-later
// The page offline: this worker keeps a copy of the page's own files, and nothing else,
// so an installed page starts with no network. While the network is there, each file
// comes from the server (a rebuilt game is taken at once) and the copy is renewed; when
// it is not, the copy is served. Every other request goes by untouched.
'use strict';

var CACHE = 'stezkovka-page';
var FILES = ['./', 'index.html', 'index.js', 'index.wasm', 'manifest.webmanifest',
  'icon.svg', 'icon-192.png', 'icon-512.png'];
var scope = new URL(self.registration.scope);
var urls = FILES.map(function (f) { return new URL(f, scope).href; });

// The page's own file a request asks for (its address without the query), or null.
function ownFile(request) {
  if (request.method !== 'GET') return null;
  var url = new URL(request.url);
  if (url.origin !== scope.origin) return null;
  url.search = '';
  url.hash = '';
  var i = urls.indexOf(url.href);
  if (i < 0) return null;
  // The page itself, whichever way it is asked for.
  return i === 0 ? urls[1] : urls[i];
}

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(urls.slice(1)); }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (e) {
  var file = ownFile(e.request);
  if (!file) return;
  e.respondWith(fetch(file, { cache: 'no-cache', credentials: 'same-origin' }).then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    var copy = r.clone();
    caches.open(CACHE).then(function (c) { return c.put(file, copy); });
    return r;
  }).catch(function () {
    return caches.open(CACHE).then(function (c) { return c.match(file); }).then(function (r) {
      return r || Response.error();
    });
  }));
});
