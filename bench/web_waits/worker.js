// SPDX-License-Identifier: GPL-2.0-or-later
// The game's loop as it would run in a Worker: the same pace, waiting in Atomics.wait.
onmessage = (e) => {
  const { ms, n } = e.data;
  const cell = new Int32Array(new SharedArrayBuffer(4));
  const stamps = new Float64Array(n + 1);
  let clock = performance.now(), returned = clock;
  for (let i = 0; i < n; i++) {
    stamps[i] = performance.now();
    let now = performance.now();
    clock += (now - returned) + ms;
    if (now - clock > 50) clock = now;
    for (;;) {
      now = performance.now();
      if (now >= clock) break;
      Atomics.wait(cell, 0, 0, clock - now);
    }
    returned = performance.now();
  }
  stamps[n] = performance.now();
  postMessage(stamps);
};
