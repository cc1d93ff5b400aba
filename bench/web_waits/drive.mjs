// SPDX-License-Identifier: GPL-2.0-or-later
// Drives index.html (served with cross-origin isolation, which a Worker's shared memory
// needs) in Chromium: each way of waiting at 1 ms and 20 ms ticks, with its tick rate,
// the spread of single ticks and the renderer's processor time.
// Usage: node drive.mjs URL
import fs from 'node:fs';
import * as sk from '../../tests/hosts/web/support.mjs';

function rendererCpu() {
  let t = 0;
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const s = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
      if (cmd.includes('chromium') && cmd.includes('--type=renderer')) t += +f[11] + +f[12];
    } catch { /* gone */ }
  }
  return t / 100;
}

const browser = await sk.browser();
try {
  const page = await browser.newPage();
  await page.goto(process.argv[2]);
  await page.waitForFunction(() => Module.calledRun);
  console.log('cross-origin isolated:', await page.evaluate(() => crossOriginIsolated));
  // Warm up: the engine's compilers finish their work first.
  await page.evaluate('runAsyncify(0, 1, 3000)');
  await page.waitForTimeout(2000);
  const ways = [['Asyncify, paced', (ms, n) => `runAsyncify(0, ${ms}, ${n})`],
    ['Asyncify, plain sleep', (ms, n) => `runAsyncify(1, ${ms}, ${n})`],
    ['Worker, Atomics.wait', (ms, n) => `runWorker(${ms}, ${n})`]];
  for (const [name, call] of ways) {
    for (const ms of [1, 20]) {
      const n = ms === 1 ? 5000 : 250;
      const c0 = rendererCpu(), t0 = Date.now();
      const r = await page.evaluate(call(ms, n));
      const wall = (Date.now() - t0) / 1000;
      console.log(`${name.padEnd(22)} ${String(ms).padStart(2)} ms: ${r.rate.toFixed(1)} ticks/s = ${(r.rate / r.expected).toFixed(4)}; ` +
        `one tick p50 ${r.p50.toFixed(2)}, p99 ${r.p99.toFixed(2)}, max ${r.max.toFixed(2)} ms; ` +
        `renderer ${((rendererCpu() - c0) / wall * 100).toFixed(1)} % of a core`);
    }
  }
} finally {
  await browser.close();
}
