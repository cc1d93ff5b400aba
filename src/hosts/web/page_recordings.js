// SPDX-License-Identifier: GPL-2.0-or-later
// The page's recordings: every session is recorded (the game's own recorder hands over
// its records as they are made) and kept in the browser's IndexedDB, the newest
// KEEP_RECORDINGS of them; a button gives the newest as a .skr file. A recording to play
// comes named beside the page (?replay=NAME.skr, same origin only), or dropped on the
// page, or chosen with the Open button; the page then starts again to play it (the
// program plays a recording from its start), and the game's player plays it.
var SkSession = (function () {
  'use strict';

  var session = {};
  var T = SkOwnWay.text;
  var params = new URLSearchParams(location.search);
  var KEEP_RECORDINGS = 20;
  var MAX_BYTES = 16 << 20;        // as the game's reader: a larger file is no recording
  var SAVE_AFTER_MS = 250;         // records are kept this soon after they are made
  var STORAGE_WAIT_MS = 3000;      // a browser that neither opens nor refuses its storage
  var FETCH_WAIT_MS = 10000;
  var DB = 'stezkovka', RECORDINGS = 'recordings', OPENED = 'opened';
  var TAIL = 'stezkovka.tail';     // what a page going away could not keep in time

  var db = null;
  var playing = null;              // {name, bytes} of the recording to play
  var rows = 0;
  var chunks = [], size = 0;       // this session's recording so far
  var id = null;                   // its key in the storage, once kept
  var keptSize = 0;                // of it, the bytes the storage has confirmed
  var started = new Date();
  var saveTimer = null, saving = false, again = false, storageFailed = false;

  function name(date) {
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    return 'stezkovka-' + date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate()) + '_' +
      two(date.getHours()) + '-' + two(date.getMinutes()) + '-' + two(date.getSeconds()) + '.skr';
  }

  function whyOf(e) {
    if (!e) return String(e);
    if (e.name === 'Error' && e.message) return e.message;  // the page's own words
    return e.name ? e.name + (e.message ? ': ' + e.message : '') : String(e);
  }

  // One line, once: the game goes on unrecorded from here.
  function cannotKeep(e) {
    if (storageFailed) return;
    storageFailed = true;
    SkOwnWay.say(T('Zaznam se neda ulozit (', 'The recording cannot be kept (') + whyOf(e) +
      T('); hra bezi dal bez nej.', '); the game goes on without it.'), true);
  }

  // --- the storage ------------------------------------------------------------------

  function within(ms, promise, what) {
    return Promise.race([promise, new Promise(function (resolve, reject) {
      setTimeout(function () { reject(new Error(what)); }, ms);
    })]);
  }

  function openStorage() {
    return within(STORAGE_WAIT_MS, new Promise(function (resolve, reject) {
      var r = window.indexedDB.open(DB, 1);
      r.onupgradeneeded = function () {
        r.result.createObjectStore(RECORDINGS, { keyPath: 'id', autoIncrement: true });
        r.result.createObjectStore(OPENED);
      };
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
      r.onblocked = function () { reject(new Error('blocked')); };
    }), T('uloziste neodpovida', 'the storage does not answer'));
  }

  function request(store, mode, act) {
    return new Promise(function (resolve, reject) {
      var t = db.transaction(store, mode);
      var r = act(t.objectStore(store));
      var result;
      if (r) r.onsuccess = function () { result = r.result; };
      t.oncomplete = function () { resolve(result); };
      t.onerror = function () { reject(t.error); };
      t.onabort = function () { reject(t.error || new Error('aborted')); };
    });
  }

  function bytesNow() {
    var all = new Uint8Array(size), at = 0;
    chunks.forEach(function (c) { all.set(c, at); at += c.length; });
    chunks = [all];
    return all;
  }

  // The newest KEEP_RECORDINGS stay.
  function prune() {
    return request(RECORDINGS, 'readwrite', function (store) {
      var r = store.getAllKeys();
      r.onsuccess = function () {
        var keys = r.result;
        for (var i = 0; i + KEEP_RECORDINGS < keys.length; ++i) store.delete(keys[i]);
      };
      return null;
    });
  }

  function save() {
    saveTimer = null;
    if (!db || storageFailed || size === 0) return;  // a playback records nothing
    // Once the entry has its key, each save is a put of its own: the storage runs them in
    // the order they were made, so the last (the end mark, as the page goes away) wins
    // without waiting for the one before. Until then, one at a time, or there would be two.
    if (saving && id === null) {
      again = true;
      return;
    }
    saving = true;
    var putting = size;
    var entry = { name: name(started), started: started.toISOString(), bytes: bytesNow() };
    if (id !== null) entry.id = id;
    request(RECORDINGS, 'readwrite', function (store) { return store.put(entry); }).then(function (key) {
      var first = id === null;
      id = key;
      return first ? prune() : null;
    }).then(function () {
      saving = false;
      keptSize = Math.max(keptSize, putting);
      document.body.setAttribute('data-recording-kept', String(keptSize));
      if (again) {
        again = false;
        save();
      }
    }, function (e) {
      saving = false;
      cannotKeep(e);
    });
  }

  session.recorded = function (bytes) {
    chunks.push(bytes);
    size += bytes.length;
    if (saveTimer === null) saveTimer = setTimeout(save, SAVE_AFTER_MS);
  };

  function saveNow() {
    if (saveTimer !== null) clearTimeout(saveTimer);
    save();
  }

  function toBase64(bytes) {
    var t = '';
    for (var i = 0; i < bytes.length; i += 0x8000) t += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(t);
  }
  function fromBase64(text) {
    var t = atob(text), bytes = new Uint8Array(t.length);
    for (var i = 0; i < t.length; ++i) bytes[i] = t.charCodeAt(i);
    return bytes;
  }

  // The page goes away: the browser may drop a save begun now, so the records the storage
  // has not confirmed (the end mark among them) wait in localStorage, which keeps them at
  // once, and go onto their recording at the next start.
  function keepTail() {
    if (!db || storageFailed || size === 0 || size === keptSize) return;
    var from = id === null ? 0 : keptSize;
    try {
      window.localStorage.setItem(TAIL, JSON.stringify({ id: id, from: from, name: name(started),
        started: started.toISOString(), bytes: toBase64(bytesNow().subarray(from)) }));
    } catch (e) {
      // refused or full: that recording ends where the storage has it
    }
  }

  function takeTail() {
    var t = null;
    try {
      t = JSON.parse(window.localStorage.getItem(TAIL) || 'null');
      window.localStorage.removeItem(TAIL);
    } catch (e) {
      return null;
    }
    if (!t || typeof t.bytes !== 'string' || typeof t.from !== 'number') return null;
    var tail = fromBase64(t.bytes);
    return request(RECORDINGS, 'readwrite', function (store) {
      if (t.id === null) return store.put({ name: t.name, started: t.started, bytes: tail });
      var r = store.get(t.id);
      r.onsuccess = function () {
        var e = r.result;
        if (!e || !e.bytes || e.bytes.length < t.from) return;  // not the recording it was of
        var joined = new Uint8Array(t.from + tail.length);
        joined.set(e.bytes.subarray(0, t.from));
        joined.set(tail, t.from);
        e.bytes = joined;
        store.put(e);
      };
      return null;
    }).catch(function () {});
  }

  // --- the newest as a file -----------------------------------------------------------

  function offer(bytes, fileName) {
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = fileName;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }

  function download() {
    if (size > 0) return offer(bytesNow(), name(started));
    if (!db) return SkOwnWay.say(T('Zadny zaznam neni ulozen.', 'No recording is kept.'), true);
    request(RECORDINGS, 'readonly', function (store) { return store.getAll(); }).then(function (all) {
      var last = all && all[all.length - 1];
      if (last) offer(last.bytes, last.name);
      else SkOwnWay.say(T('Zadny zaznam neni ulozen.', 'No recording is kept.'), true);
    }, cannotKeep);
  }

  // --- a recording to play -------------------------------------------------------------

  function refuse(fileName, why) {
    SkOwnWay.say(T('Zaznam ', 'Recording ') + fileName + ': ' + why, true);
  }

  // Dropped or opened: handed to the page's next start through the storage.
  function open(file) {
    if (!file) return;
    if (file.size > MAX_BYTES)
      return refuse(file.name, T('vetsi nez 16 MiB, takze to zaznam neni', 'larger than 16 MiB, so not a recording'));
    if (!db) return refuse(file.name, T('prohlizec odmita uloziste, pres ktere se zaznam otevira', 'the browser refuses the storage it is opened through'));
    file.arrayBuffer().then(function (buffer) {
      return request(OPENED, 'readwrite', function (store) {
        return store.put({ name: file.name, bytes: new Uint8Array(buffer) }, 'file');
      });
    }).then(function () {
      if (Module.calledRun) Module._sk_web_page_closed();
      saveNow();
      var p = new URLSearchParams(location.search);
      p.delete('replay');
      p.set('open', '1');
      location.assign(location.pathname + '?' + p.toString());
    }, function (e) { refuse(file.name, whyOf(e)); });
  }

  function fetchNamed(fileName) {
    var url;
    try {
      url = new URL(fileName, location.href);
    } catch (e) {
      return Promise.reject(new Error(T('neni to adresa', 'no address')));
    }
    if (url.origin !== location.origin)
      return Promise.reject(new Error(T('jen ze stejneho mista jako stranka', 'only from where the page is')));
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, FETCH_WAIT_MS);
    return fetch(url.href, { credentials: 'same-origin', redirect: 'error', signal: abort.signal }).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (buffer) {
      clearTimeout(timer);
      if (buffer.byteLength > MAX_BYTES) throw new Error(T('vetsi nez 16 MiB', 'larger than 16 MiB'));
      return new Uint8Array(buffer);
    }, function (e) {
      clearTimeout(timer);
      throw e;
    });
  }

  function takeOpened() {
    if (!db) return Promise.reject(new Error(T('prohlizec odmita uloziste', 'the browser refuses its storage')));
    var got;
    return request(OPENED, 'readwrite', function (store) {
      var r = store.get('file');
      r.onsuccess = function () {
        got = r.result;
        store.delete('file');
      };
      return null;
    }).then(function () {
      if (!got) throw new Error(T('uz tu neni', 'is not here any more'));
      return got;
    });
  }

  // Before the program runs: the storage, and the recording to play if there is one.
  // Always ends, within bounded waits: the game starts whatever the browser does.
  function prepare() {
    var storage;
    try {
      storage = window.indexedDB ? openStorage() : Promise.reject(new Error(T('prohlizec nema IndexedDB', 'the browser has no IndexedDB')));
    } catch (e) {
      storage = Promise.reject(e);  // refused outright (a privacy setting)
    }
    storage = storage.then(function (d) {
      db = d;
      return takeTail();
    }, function (e) { cannotKeep(e); });
    return storage.then(function () {
      if (params.get('replay')) {
        var fileName = params.get('replay');
        return fetchNamed(fileName).then(function (bytes) { playing = { name: fileName, bytes: bytes }; },
          function (e) { refuse(fileName, whyOf(e)); });
      }
      if (params.get('open')) {
        return takeOpened().then(function (f) { playing = { name: f.name, bytes: new Uint8Array(f.bytes) }; },
          function (e) { refuse(T('otevreny', 'opened'), whyOf(e)); });
      }
    });
  }

  // --- what the game asks --------------------------------------------------------------

  var encoder = new TextEncoder();
  session.input = function (kind) {
    if (kind === 1) return playing ? playing.bytes : null;
    if (kind === 2) return encoder.encode(SkOwnWay.settingsText());
    if (kind === 3) return encoder.encode(SkOwnWay.keptText());
    return null;
  };

  // failed: 0 news, 1 a fault, 2 the recording refused (the game plays as without it),
  // 3 the playback begins.
  session.said = function (text, failed) {
    if (failed === 3) {
      document.body.setAttribute('data-playing', playing.name);
      SkOwnWay.say(T('Prehrava se zaznam ', 'Playing the recording ') + playing.name + T(' (Esc ho zastavi)', ' (Esc stops it)'), false);
      return;
    }
    SkOwnWay.say((playing ? T('Zaznam ', 'Recording ') + playing.name + ': ' : '') + text, failed > 0);
    if (failed === 2) playing = null;
  };

  // What the session ended on, for whoever looks (the tests compare it with sk-replay's).
  session.ended = function (kind, screen, state, status) {
    var kinds = { 0: 'ended', 1: 'ran-out', 2: 'diverged', 3: 'escape', 9: 'played', 10: 'recorded' };
    var b = document.body;
    b.setAttribute('data-session-screen', screen);
    b.setAttribute('data-session-state', state);
    b.setAttribute('data-session-status', String(status));
    b.setAttribute('data-session-end', kinds[kind] || String(kind));
    saveNow();
  };

  session.playbackRows = function (n) { rows = n; };
  // Where the playback watched is, as the window's title says it (and for the tests).
  var pageTitle = document.title;
  session.playbackPosition = function (text) {
    document.title = pageTitle + ' - ' + text;
    document.body.setAttribute('data-playback-position', text);
  };
  var pageRows = SkPage.screenRows;
  SkPage.screenRows = function () { return rows || pageRows(); };

  // --- start ---------------------------------------------------------------------------

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('sk-session');
    prepare().then(function () { removeRunDependency('sk-session'); });
  });

  function setUp() {
    var bar = document.getElementById('sk-bar');
    if (!bar) return;
    var before = document.getElementById('sk-notice');
    var get = SkOwnWay.button(T('Stahnout', 'Download'),
      T('Posledni zaznam jako soubor .skr', 'The newest recording as a .skr file'), 'sk-download');
    get.addEventListener('click', function () { get.blur(); download(); });
    bar.insertBefore(get, before);
    var chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.accept = '.skr';
    chooser.id = 'sk-open-file';
    chooser.hidden = true;
    chooser.addEventListener('change', function () { open(chooser.files && chooser.files[0]); });
    bar.appendChild(chooser);
    var openButton = SkOwnWay.button(T('Otevrit', 'Open'),
      T('Prehrat soubor .skr (nebo ho sem pretahnete)', 'Play a .skr file (or drop it here)'), 'sk-open');
    openButton.addEventListener('click', function () { openButton.blur(); chooser.click(); });
    bar.insertBefore(openButton, before);
    window.addEventListener('dragover', function (e) {
      if (e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types || [], 'Files') >= 0) e.preventDefault();
    });
    window.addEventListener('drop', function (e) {
      if (!e.dataTransfer || !e.dataTransfer.files || !e.dataTransfer.files.length) return;
      e.preventDefault();
      open(e.dataTransfer.files[0]);
    });
    // Leaving the page ends the recording where it is, as closing the window does.
    window.addEventListener('pagehide', function () {
      if (Module.calledRun) Module._sk_web_page_closed();
      saveNow();
      keepTail();
    });
    document.addEventListener('visibilitychange', function () { if (document.hidden) saveNow(); });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
  return session;
})();
