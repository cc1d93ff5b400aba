// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: the page's size (plain and compressed), how soon it runs after the load,
// the processor time Chromium spends while the game waits in the menu for a key (it
// should sleep, not poll), and the page's main-thread time per second idle in the menu
// and in a demonstration at the fastest speed, with the picture exact (a whole multiple)
// and sharp (smoothed by the page).
//
//   node bench/web_idle_load.mjs [IDLE_SECONDS=10] [LOADS=5]
//
// Uses the web build in build/web and /usr/bin/chromium. CPU is read from /proc for
// Chromium's processes (all of them, and the page's renderer alone).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as sk from '../tests/hosts/web/support.mjs';

const idleSeconds = Number(process.argv[2] || 10);
const loads = Number(process.argv[3] || 5);
const ticksPerSecond = 100;  // USER_HZ

const size = (f) => fs.statSync(path.join(sk.buildDir, f)).size;
const js = size('index.js'), wasm = size('index.wasm'), html = size('index.html');
console.log(`size: index.js ${js} + index.wasm ${wasm} = ${js + wasm} bytes (${((js + wasm) / 1048576).toFixed(3)} MiB); index.html ${html}`);
// Every file of the page: what a first visit loads, and what installing it adds.
const PAGE = ['index.html', 'index.js', 'index.wasm', 'manifest.webmanifest', 'sw.js', 'icon.svg', 'icon-192.png', 'icon-512.png'];
let plain = 0, gzip = 0, brotli = 0;
for (const f of PAGE) {
  const b = fs.readFileSync(path.join(sk.buildDir, f));
  const g = zlib.gzipSync(b, { level: 9 }).length, r = zlib.brotliCompressSync(b).length;
  plain += b.length; gzip += g; brotli += r;
  console.log(`size: ${f} ${b.length} bytes, gzip -9 ${g}, brotli ${r}`);
}
console.log(`size: the whole page ${plain} bytes, gzip -9 ${gzip}, brotli ${brotli}`);

// Processor time (s) of `root` and all its descendants; also of the renderers alone.
function cpu(root) {
  const procs = new Map();
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
      procs.set(+p, { ppid: +f[1], time: (+f[11] + +f[12]) / ticksPerSecond, renderer: cmd.includes('--type=renderer') });
    } catch { /* gone meanwhile */ }
  }
  const within = (pid) => { for (let q = pid; q > 1; q = procs.get(q)?.ppid ?? 0) if (q === root) return true; return false; };
  let all = 0, renderer = 0;
  for (const [pid, p] of procs) {
    if (!within(pid) || pid === root) continue;
    all += p.time;
    if (p.renderer) renderer += p.time;
  }
  return { all, renderer };
}

const server = await sk.serve();
const browser = await sk.browser();
try {
  const starts = [], menus = [];
  for (let i = 0; i < loads; ++i) {
    const { context, page } = await sk.openPage(browser);
    await page.goto(server.url);
    // Milliseconds from the start of the navigation, as the page's own clock has them.
    starts.push(await (await page.waitForFunction(() => Module.calledRun && performance.now(), null, { polling: 'raf' })).jsonValue());
    menus.push(await (await page.waitForFunction(() => {
      const c = document.getElementById('sk-canvas');
      if (c.height !== 480) return false;
      const d = c.getContext('2d').getImageData(0, 48, 640, 1).data;  // the menu's top lines
      for (let p = 0; p < d.length; p += 4) if (d[p + 2] === 0xff) return performance.now();
      return false;
    }, null, { polling: 'raf' })).jsonValue());
    await context.close();
  }
  const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
  console.log(`load: the program runs ${median(starts).toFixed(0)} ms after the navigation started (median of ${loads}; all: ${starts.map((v) => v.toFixed(0)).join(', ')})`);
  console.log(`load: the menu shows ${median(menus).toFixed(0)} ms after it (the game's own loading pause and title take 1300 ms of that)`);

  const { page } = await sk.openPage(browser);
  await page.goto(server.url);
  await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
  await page.waitForTimeout(1000);
  const root = process.pid;  // Chromium runs under this node process
  const a = cpu(root);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, idleSeconds * 1000));
  const b = cpu(root);
  const secs = (Date.now() - t0) / 1000;
  console.log(`idle in the menu for ${secs.toFixed(1)} s: Chromium ${(100 * (b.all - a.all) / secs).toFixed(2)} % of one core, ` +
    `the page's renderer ${(100 * (b.renderer - a.renderer) / secs).toFixed(2)} %`);

  // The main thread's busy time (Chromium's own TaskDuration) per second of the page.
  for (const [picture, viewport] of [['exact', { width: 1280, height: 988 }], ['sharp', { width: 1920, height: 955 }]]) {
    const { page: p } = await sk.openPage(browser, { viewport });
    const cdp = await p.context().newCDPSession(p);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const measure = async (what) => {
      const t0 = Date.now(), b0 = await busy();
      await new Promise((r) => setTimeout(r, idleSeconds * 1000));
      const ms = 1000 * (await busy() - b0), s = (Date.now() - t0) / 1000;
      console.log(`main thread (${picture} picture, ${viewport.width} x ${viewport.height}), ${what}: ${(ms / s).toFixed(1)} ms a second`);
    };
    await p.goto(server.url);
    await sk.waitFor(() => sk.menuShown(p), 5000, 'the menu');
    await p.waitForTimeout(1000);
    if (await p.evaluate(() => document.body.dataset.picture) !== picture) throw new Error(`the picture is not ${picture}`);
    await measure('idle in the menu');
    // A demonstration on the large arena without obstacles at 1 ms ticks.
    for (const key of ['2', '3', '3', '3', '5', '4', '4', 'Enter', 'Enter', 'Enter', 'Space']) {
      await p.keyboard.press(key);
      await p.waitForTimeout(150);
    }
    await measure('in a demonstration at 1 ms ticks');
    await p.context().close();
  }
} finally {
  await browser.close();
  await server.close();
}
