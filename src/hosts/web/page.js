// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the game: the canvas in its 4:3 box, the keys, the speaker's audio
// worklet, full screen, the messages and the new start after the end. Runs before the
// generated code (a pre-js), in its scope; the backend calls it through web_library.js.
var SkPage = (function () {
  'use strict';

  var page = {};
  var el = function (id) { return document.getElementById(id); };
  var params = new URLSearchParams(location.search);
  var canvas = null, context = null, image = null;
  // The picture when it is no whole multiple of the page: each of its pixels the
  // average of the page's pixels under it, weighed by how much of it each covers. That
  // is the page enlarged by whole factors (nearest) and smoothed down to the box: every
  // pixel of the page shows the same size, with soft edges, none doubled.
  var view = null, viewContext = null, viewImage = null, viewTaps = null;
  var ended = false;
  var frameAsked = false;
  var sleeping = null;  // {wakeUp, untilKey, timer} while the game waits
  var wasmModule = null;

  // --- messages on the page ------------------------------------------------------

  // The page's own words, in the language the game speaks.
  var T = SkOwnWay.text;

  function notice(text) {
    var n = el('sk-notice');
    if (n) n.textContent = text;
  }
  page.notice = notice;
  function fatal(text) {
    var f = el('sk-fatal');
    if (f) {
      f.textContent = text;
      f.hidden = false;
    }
  }
  page.fatal = fatal;

  // --- the canvas in its box -----------------------------------------------------

  function place(c, x, y, w, h, dpr) {
    c.style.left = (x / dpr) + 'px';
    c.style.top = (y / dpr) + 'px';
    c.style.width = (w / dpr) + 'px';
    c.style.height = (h / dpr) + 'px';
  }

  function layout() {
    var screen = el('sk-screen');
    if (!screen || !canvas) return;
    var dpr = window.devicePixelRatio || 1;
    var w = Math.floor(screen.clientWidth * dpr), h = Math.floor(screen.clientHeight * dpr);
    var p = Module._sk_web_view_box(w, h, canvas.height) >> 2;
    var x = HEAP32[p], y = HEAP32[p + 1], bw = HEAP32[p + 2], bh = HEAP32[p + 3];
    var exact = HEAP32[p + 6] === 1;
    place(canvas, x, y, bw, bh, dpr);
    var sharp = !exact && !!viewContext && bw > 0 && bh > 0;
    // Exact: the canvas itself, each pixel a whole square of the screen's pixels.
    canvas.style.visibility = sharp ? 'hidden' : '';
    document.body.setAttribute('data-picture', exact ? 'exact' : sharp ? 'sharp' : 'stretched');
    if (!view) return;
    view.hidden = !sharp;
    if (!sharp) {
      viewTaps = null;
      return;
    }
    place(view, x, y, bw, bh, dpr);
    if (!viewTaps || view.width !== bw || view.height !== bh || viewTaps.height !== canvas.height) {
      view.width = bw;
      view.height = bh;
      viewImage = viewContext.createImageData(bw, bh);
      viewTaps = { cols: taps(canvas.width, bw), rows: taps(canvas.height, bh), height: canvas.height };
      enlarge(0, 0, canvas.width, canvas.height);
    }
  }

  // For each of `out` pixels across `n`: the page's pixels under it and their weights.
  function taps(n, out) {
    var scale = n / out, list = [];
    for (var o = 0; o < out; ++o) {
      var a = o * scale, b = (o + 1) * scale, t = [];
      for (var i = Math.floor(a); i < Math.min(n, Math.ceil(b)); ++i) {
        var weight = Math.min(b, i + 1) - Math.max(a, i);
        if (weight > 1e-9) t.push(i, weight / scale);
      }
      list.push(t);
    }
    list.scale = scale;
    return list;
  }

  // The page's part x, y, w, h changed: the picture's pixels over it anew.
  function enlarge(x, y, w, h) {
    if (!viewTaps) return;
    var cols = viewTaps.cols, rows = viewTaps.rows;
    var X0 = Math.max(0, Math.floor(x / cols.scale) - 1), X1 = Math.min(view.width, Math.ceil((x + w) / cols.scale) + 1);
    var Y0 = Math.max(0, Math.floor(y / rows.scale) - 1), Y1 = Math.min(view.height, Math.ceil((y + h) / rows.scale) + 1);
    var src = image.data, out = viewImage.data, vw = view.width;
    for (var Y = Y0; Y < Y1; ++Y) {
      var ty = rows[Y];
      for (var X = X0; X < X1; ++X) {
        var tx = cols[X], r = 0, g = 0, b = 0;
        for (var j = 0; j < ty.length; j += 2) {
          var row = ty[j] * 640, wy = ty[j + 1];
          for (var i = 0; i < tx.length; i += 2) {
            var q = (row + tx[i]) * 4, wt = wy * tx[i + 1];
            r += src[q] * wt;
            g += src[q + 1] * wt;
            b += src[q + 2] * wt;
          }
        }
        var o = (Y * vw + X) * 4;
        out[o] = r + 0.5;
        out[o + 1] = g + 0.5;
        out[o + 2] = b + 0.5;
        out[o + 3] = 255;
      }
    }
    viewContext.putImageData(viewImage, 0, 0, X0, Y0, X1 - X0, Y1 - Y0);
  }

  // Once the program's memory is there: the canvas, painted from the backend's RGBA image.
  function setUpCanvas() {
    canvas = el('sk-canvas');
    context = canvas && canvas.getContext ? canvas.getContext('2d', { alpha: false }) : null;
    if (!context) {
      canvas = null;
      return;
    }
    context.imageSmoothingEnabled = false;
    view = el('sk-view');
    viewContext = view && view.getContext ? view.getContext('2d', { alpha: false }) : null;
    image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, Module._sk_web_rgba(), 640 * 480 * 4), 640, 480);
    layout();
  }

  page.canvasOk = function () {
    return !!context;
  };

  page.screenRows = function () {
    return params.get('screen') === '640x350' ? 350 : 480;
  };

  function paint() {
    frameAsked = false;
    var parts = Module._sk_web_frame();
    if (!parts) return;
    var p = Module._sk_web_frame_info() >> 2;
    var cw = HEAP32[p], ch = HEAP32[p + 1];
    if (!context) {
      // No canvas: the text screen as text, the graphics page not at all.
      var pre = el('sk-text');
      if (pre) {
        pre.hidden = false;
        pre.textContent = UTF8ToString(Module._sk_web_text_utf8());
      }
      return;
    }
    if (canvas.width !== cw || canvas.height !== ch) {
      canvas.width = cw;
      canvas.height = ch;
      context.imageSmoothingEnabled = false;
      layout();
    }
    // The parts that changed, each where it lies.
    for (var i = 0; i < parts; ++i) {
      var q = p + 3 + 4 * i;
      var x = HEAP32[q], y = HEAP32[q + 1], w = HEAP32[q + 2], h = HEAP32[q + 3];
      context.putImageData(image, 0, 0, x, y, w, h);
      enlarge(x, y, w, h);
    }
  }

  // Painting follows the game: a frame is asked for when the game has changed the screen
  // and gone to wait; it never holds the game up, and a game waiting for a key costs nothing.
  page.askFrame = function () {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(paint);
  };

  // --- the waits -----------------------------------------------------------------

  function wake() {
    var s = sleeping;
    if (!s) return;
    sleeping = null;
    if (s.timer !== null) clearTimeout(s.timer);
    s.wakeUp();
  }

  // A wait that stands for `what` (sk_js_wait's flags: 1 a key, 2 the network) ends now.
  page.wakeFor = function (what) {
    if (sleeping && (sleeping.untilKey & what)) wake();
  };

  page.sleep = function (deadline, untilKey, wakeUp) {
    flushSpeaker();
    page.askFrame();
    var timer = null;
    // Timers take whole milliseconds (cut short): to the nearest one, the game's pace
    // makes up the difference either way.
    if (deadline >= 0) timer = setTimeout(wake, Math.max(0, Math.round(deadline - performance.now())));
    sleeping = { wakeUp: wakeUp, untilKey: untilKey, timer: timer };
  };

  // --- keys ----------------------------------------------------------------------

  var codeBuffer = 0;
  function passCode(code) {
    if (!codeBuffer) codeBuffer = Module._malloc(32);
    var n = Math.min(code.length, 31);
    for (var i = 0; i < n; ++i) HEAPU8[codeBuffer + i] = code.charCodeAt(i) & 0x7F;
    HEAPU8[codeBuffer + n] = 0;
    return codeBuffer;
  }

  // The key's label for keys as labelled: KeyboardEvent.key when it is one character.
  function keyLabel(key) {
    return key && key.length === 1 ? key.charCodeAt(0) : 0;
  }

  function modifiers(e) {
    var m = 0;
    if (e.shiftKey) m |= 1;
    if (e.ctrlKey) m |= 2;
    if (e.altKey || (e.getModifierState && e.getModifierState('AltGraph'))) m |= 4;
    if (e.getModifierState && e.getModifierState('CapsLock')) m |= 8;
    if (e.getModifierState && e.getModifierState('NumLock')) m |= 16;
    if (e.metaKey) m |= 32;
    return m;
  }

  // In full screen the browser would take the first Escape to leave it: with Keyboard
  // Lock, Escape reaches the game, and holding it down leaves full screen instead.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().then(function () {
        if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock(['Escape']);
      }).catch(function () {});
    }
  }

  function fullscreenChanged() {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    layout();
  }

  // A key at its place (KeyboardEvent.code) into the game: what the page does with it.
  function keyDown(code, mods, repeat, label) {
    var answer = Module._sk_web_key_down(passCode(code), mods, repeat ? 1 : 0, label || 0);
    if (answer & 2) toggleFullscreen();
    if (sleeping && sleeping.untilKey) wake();
    return answer;
  }

  function onKeyDown(e) {
    startAudio();
    if (ended || !Module.calledRun || !e.code) return;
    if (keyDown(e.code, modifiers(e), e.repeat, keyLabel(e.key)) & 1) e.preventDefault();
  }

  function onKeyUp(e) {
    if (ended || !Module.calledRun || !e.code) return;
    Module._sk_web_key_up(passCode(e.code));
  }

  // --- the keys on a touch screen ------------------------------------------------

  // Each a button named for the key it stands for; a touch is that key, pressed while
  // the finger stays (so it repeats as a held key does).
  var TOUCH_KEYS = [
    ['sk-keys', [['Digit1', '1'], ['Digit2', '2'], ['Digit3', '3'], ['Digit4', '4'], ['Digit5', '5'],
      ['Enter', 'Enter'], ['Space', 'Space'], ['Escape', 'Escape', 'Esc'], ['KeyN', 'n'], ['Pause', 'Pause']]],
    // The pads: up, left, right, down in a cross. Green's keys are Q, X, C and A.
    ['sk-pad-green', [['KeyQ', 'q', 'Q'], ['KeyX', 'x', 'X'], ['KeyC', 'c', 'C'], ['KeyA', 'a', 'A']]],
    ['sk-pad-blue', [['ArrowUp', 'ArrowUp', '\u2191'], ['ArrowLeft', 'ArrowLeft', '\u2190'],
      ['ArrowRight', 'ArrowRight', '\u2192'], ['ArrowDown', 'ArrowDown', '\u2193']]],
  ];

  function touchKeys() {
    TOUCH_KEYS.forEach(function (group) {
      var box = el(group[0]);
      if (!box) return;
      group[1].forEach(function (k) {
        var b = document.createElement('button');
        b.type = 'button';
        b.tabIndex = -1;
        b.setAttribute('aria-label', k[1]);
        b.textContent = k[2] || k[1];
        b.dataset.code = k[0];
        var held = null;
        var up = function () {
          if (held === null) return;
          held = null;
          b.classList.remove('sk-down');
          if (!ended && Module.calledRun) Module._sk_web_key_up(passCode(k[0]));
        };
        b.addEventListener('pointerdown', function (e) {
          e.preventDefault();
          startAudio();
          if (held !== null || ended || !Module.calledRun) return;
          held = e.pointerId;
          b.classList.add('sk-down');
          keyDown(k[0], 0, false);
        });
        b.addEventListener('pointerup', up);
        b.addEventListener('pointercancel', up);
        b.addEventListener('pointerleave', up);
        box.appendChild(b);
      });
    });
  }

  // The on-screen keys show on a touch screen, and from the first touch anywhere.
  function touchScreen(on) {
    if (!on || document.body.classList.contains('sk-touch')) return;
    document.body.classList.add('sk-touch');
    var t = el('sk-touch');
    if (t) t.hidden = false;
    layout();
  }

  function focusLost() {
    if (Module.calledRun) Module._sk_web_focus_lost();
  }

  // --- gamepads ------------------------------------------------------------------

  // The Gamepad API is read, not told: each animation frame, what changed on each pad
  // of the standard layout goes to the backend, which types its keys.
  var STICK_FULL = 32767;
  var pads = {};  // by Gamepad.index: the buttons held and the stick, as last passed on

  // Read only while pads are there: from the browser's first word of one (it shows a
  // pad once one of its buttons was pressed) until the last is gone.
  var padsPolled = false;
  function padsCame() {
    if (padsPolled) return;
    padsPolled = true;
    requestAnimationFrame(pollPads);
  }

  function pollPads() {
    var list;
    try {
      list = navigator.getGamepads() || [];
    } catch (e) {
      list = [];
    }
    var any = false;
    for (var n = 0; n < list.length; ++n) if (list[n]) any = true;
    padsPolled = any || Object.keys(pads).length > 0;
    if (padsPolled) requestAnimationFrame(pollPads);
    if (ended || !Module.calledRun) return;
    var seen = {}, typed = 0;
    for (var i = 0; i < list.length; ++i) {
      var g = list[i];
      if (!g || g.connected === false || g.mapping !== 'standard') continue;
      var id = g.index, known = pads[id], b, a;
      seen[id] = true;
      var axes = [];
      for (a = 0; a < 2; ++a) {
        var v = Math.round((+g.axes[a] || 0) * STICK_FULL);
        axes.push(Math.max(-STICK_FULL - 1, Math.min(STICK_FULL, v)));
      }
      if (!known) {
        // What is held as the pad comes is no press.
        known = pads[id] = { buttons: [], axes: [0, 0] };
        for (b = 0; b < g.buttons.length; ++b) known.buttons[b] = !!(g.buttons[b] && g.buttons[b].pressed);
        Module._sk_web_pad_arrived(id);
      }
      for (b = 0; b < g.buttons.length; ++b) {
        var down = !!(g.buttons[b] && g.buttons[b].pressed);
        if (down && !known.buttons[b]) typed |= Module._sk_web_pad_button(id, b);
        known.buttons[b] = down;
      }
      for (a = 0; a < 2; ++a) {
        if (axes[a] === known.axes[a]) continue;
        known.axes[a] = axes[a];
        typed |= Module._sk_web_pad_axis(id, a, axes[a]);
      }
    }
    for (var k in pads) {
      if (seen[k]) continue;
      delete pads[k];
      Module._sk_web_pad_left(+k);
    }
    if (typed && sleeping && sleeping.untilKey) wake();
  }

  // --- sound ---------------------------------------------------------------------

  // The audio worklet: the speaker's square wave rendered by the game's own module, in
  // an instance of its own (audio_render.cpp). Its imports are never called there.
  var workletSource = [
    'class SkSpeaker extends AudioWorkletProcessor {',
    '  constructor(options) {',
    '    super();',
    '    this.x = null;',
    '    try {',
    '      const module = options.processorOptions.module;',
    '      const imports = {};',
    '      for (const i of WebAssembly.Module.imports(module)) {',
    '        imports[i.module] = imports[i.module] || {};',
    '        if (i.kind === "function") imports[i.module][i.name] = () => 0;',
    '      }',
    '      this.x = new WebAssembly.Instance(module, imports).exports;',
    '      this.x.sk_audio_start(sampleRate);',
    '      this.port.onmessage = (e) => {',
    '        const a = e.data;',
    '        for (let k = 0; k + 2 < a.length; k += 3) this.x.sk_audio_change(a[k], a[k + 1], a[k + 2]);',
    '      };',
    '      this.port.postMessage("ready");',
    '    } catch (err) {',
    '      this.port.postMessage("failed: " + err);',
    '    }',
    '  }',
    '  process(inputs, outputs) {',
    '    const out = outputs[0][0];',
    '    if (!this.x) return true;',
    '    const p = this.x.sk_audio_render(out.length, currentFrame);',
    '    out.set(new Float32Array(this.x.memory.buffer, p, out.length));',
    '    return true;',
    '  }',
    '}',
    'registerProcessor("sk-speaker", SkSpeaker);',
  ].join('\n');

  var AudioContextClass = window.AudioContext || window.webkitAudioContext;
  var webAudio = !!(AudioContextClass && window.AudioWorkletNode);
  var audio = null;        // the AudioContext, once a key or click allowed it
  var audioRunning = false;
  var audioTried = false;
  var pendingChanges = [];
  var speakerNode = null;

  var soundFailed = false;
  function noSound(why) {
    audioRunning = false;
    soundFailed = true;
    notice(T('Zvuk neni k dispozici: ', 'No sound: ') + why + T('. Hra bezi bez zvuku.', '. The game plays silent.'));
  }

  // Until the sound runs, the page says how to start it, or that it could not.
  var SOUND_WAITS = T('Zvuk se spusti prvni klavesou nebo klepnutim.', 'The sound starts with the first key or tap.');
  var SOUND_HELD = T('Prohlizec zvuk nespustil. Zkuste dalsi klavesu nebo klepnuti; do te doby hra bezi bez zvuku.',
    'The browser did not start the sound. Try another key or tap; until then the game plays silent.');
  function soundState() {
    if (soundFailed || !audioRunning) return;
    if (audio.state === 'running') notice('');
    else if (!document.hidden) notice(SOUND_HELD);
  }

  // Browsers allow sound only after a key or a click: until then the game plays silent.
  function startAudio() {
    if (audioTried && audio && audioRunning && audio.state === 'suspended' && !document.hidden) {
      // Held back at the first try: each key or tap asks again.
      audio.resume().then(soundState, soundState);
      return;
    }
    if (audioTried || !webAudio || !wasmModule) return;
    audioTried = true;
    // A browser that neither runs the sound nor says no: said so after a while.
    setTimeout(function () {
      if (!soundFailed && !document.hidden && !(audioRunning && audio.state === 'running')) notice(SOUND_HELD);
    }, 1500);
    try {
      audio = new AudioContextClass({ sampleRate: 48000, latencyHint: 'interactive' });
    } catch (e) {
      try {
        audio = new AudioContextClass();
      } catch (e2) {
        noSound(T('prohlizec nedovolil zvuk spustit', 'the browser did not allow it'));
        return;
      }
    }
    var url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
    audio.audioWorklet.addModule(url).then(function () {
      URL.revokeObjectURL(url);
      speakerNode = new AudioWorkletNode(audio, 'sk-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: { module: wasmModule },
      });
      speakerNode.port.onmessage = function (e) {
        if (e.data === 'ready') {
          audioRunning = true;
          if (audio.state === 'running') Module._sk_web_audio_started(audio.sampleRate);
          soundState();
        } else {
          noSound(String(e.data));
        }
      };
      speakerNode.connect(audio.destination);
      return audio.resume().then(soundState, soundState);
    }).catch(function (e) {
      noSound(String(e && e.message ? e.message : e));
    });
    audio.onstatechange = function () {
      // Running again (the tab came back): the speaker's state goes to the stream anew.
      if (audioRunning && audio.state === 'running') Module._sk_web_audio_started(audio.sampleRate);
      soundState();
    };
  }

  page.audioOrigin = function () {
    if (!audioRunning || audio.state !== 'running') return -1;
    return performance.now() - audio.currentTime * 1000;
  };

  page.speaker = function (atSample, on, divisor) {
    pendingChanges.push(atSample, on, divisor);
  };

  function flushSpeaker() {
    if (!pendingChanges.length) return;
    if (speakerNode && audioRunning) speakerNode.port.postMessage(pendingChanges);
    pendingChanges = [];
  }

  // --- pause ----------------------------------------------------------------------

  // The backend says when a pause begins and ends; the page shows it.
  page.paused = function (on, hidden) {
    var p = el('sk-pause');
    if (p) {
      p.textContent = !on ? '' : hidden
        ? T('Pauza: stranka byla skryta, hra stoji. Dalsi klavesa pokracuje.', 'Pause: the page was hidden, the game stands. The next key goes on.')
        : T('Pauza. Dalsi klavesa pokracuje.', 'Pause. The next key goes on.');
      p.hidden = !on;
    }
    document.body.toggleAttribute('data-paused', !!on);
  };

  // The pause button; and a hidden page pauses itself, so switching tabs costs no round.
  function pauseButton(hidden) {
    if (ended || !Module.calledRun) return;
    Module._sk_web_pause(hidden ? 1 : 0);
    if (sleeping && sleeping.untilKey) wake();
  }

  // --- the end and a new start ---------------------------------------------------

  page.programEnd = function (code) {
    ended = true;
    flushSpeaker();
    page.askFrame();
    document.body.setAttribute('data-exit-code', String(code));
    var again = el('sk-again');
    // Not focused: a key typed after the end must not start the game again by itself.
    if (again) again.hidden = false;
  };

  // --- start ---------------------------------------------------------------------

  // The bar's buttons and the touch pads' names stand in the page in Czech, the default.
  var PAGE_WORDS = [['sk-full', null, 'Full screen'], ['sk-pause-button', null, 'Pause'],
    ['sk-again', null, 'Start again'], ['sk-keys', 'aria-label', 'Keys'],
    ['sk-pad-green', 'aria-label', 'Green player'], ['sk-pad-blue', 'aria-label', 'Blue player']];
  function pageWords() {
    document.documentElement.lang = SkOwnWay.language();
    PAGE_WORDS.forEach(function (w) {
      var e = el(w[0]);
      if (!e) return;
      if (w[1]) e.setAttribute(w[1], T(e.getAttribute(w[1]), w[2]));
      else e.textContent = T(e.textContent, w[2]);
    });
  }

  function setUp() {
    pageWords();
    if (!webAudio) noSound(T('prohlizec nema Web Audio', 'the browser has no Web Audio'));
    else notice(SOUND_WAITS);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('pointerdown', function (e) {
      startAudio();
      if (e.pointerType === 'touch') touchScreen(true);
    });
    touchKeys();
    if (navigator.getGamepads) {
      window.addEventListener('gamepadconnected', padsCame);
      padsCame();  // pads already known to the page (a reload)
    }
    // Installed, the page starts with no network: the service worker keeps its files.
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    }
    touchScreen(navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia('(pointer: coarse)').matches));
    // Touch never scrolls, zooms, selects or opens a menu here.
    document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('blur', focusLost);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', fullscreenChanged);
    document.addEventListener('visibilitychange', function () {
      if (document.hidden) {
        focusLost();
        pauseButton(true);
        // A hidden tab's timers are slowed down: no tone may hang on meanwhile.
        if (audio && audio.state === 'running') audio.suspend();
      } else if (audio && audio.state === 'suspended' && audioRunning) {
        audio.resume();
      }
    });
    var pause = el('sk-pause-button');
    if (pause) pause.addEventListener('click', function () { pause.blur(); pauseButton(false); });
    var full = el('sk-full');
    if (full) full.addEventListener('click', function () { full.blur(); toggleFullscreen(); });
    var again = el('sk-again');
    if (again) again.addEventListener('click', function () { location.reload(); });
    // The DOS cursor blinks by the PC's rule, which also says when it next turns.
    (function blink() {
      var next = Module.calledRun ? Module._sk_web_cursor_blink() : 100;
      setTimeout(blink, Math.max(1, next));
    })();
  }

  var script = document.currentScript;
  var wasmUrl = (script && script.src ? script.src : 'index.js').replace(/\.js(\?.*)?$/, '.wasm');

  Module.instantiateWasm = function (imports, receive) {
    var done = function (r) {
      wasmModule = r.module;
      receive(r.instance, r.module);
    };
    var failed = function (e) {
      fatal(T('Hru se nepodarilo nacist (', 'The game could not be loaded (') + (e && e.message ? e.message : e) +
        T('). Zkuste stranku nacist znovu.', '). Try loading the page again.'));
    };
    var viaBytes = function () {
      return fetch(wasmUrl, { credentials: 'same-origin' }).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      }).then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports);
      }).then(done, failed);
    };
    if (WebAssembly.instantiateStreaming) {
      WebAssembly.instantiateStreaming(fetch(wasmUrl, { credentials: 'same-origin' }), imports).then(done, viaBytes);
    } else {
      viaBytes();
    }
    return {};
  };
  Module.onAbort = function (what) {
    if (typeof WebAssembly !== 'object') return;  // already said why
    fatal(T('Hra skoncila chybou: ', 'The game ended with an error: ') + what + T('. Zkuste stranku nacist znovu.', '. Try loading the page again.'));
  };
  Module.onRuntimeInitialized = setUpCanvas;
  Module.print = function (t) { console.log(t); };
  Module.printErr = function (t) { console.warn(t); };

  if (typeof WebAssembly !== 'object') {
    fatal(T('Tento prohlizec neumi WebAssembly, a tak v nem hra nepobezi. Zkuste nektery novejsi prohlizec.',
      'This browser has no WebAssembly, so the game cannot run in it. Try a newer browser.'));
  } else if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp);
  } else {
    setUp();
  }
  return page;
})();
