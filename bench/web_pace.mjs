// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: how many ticks a second the page holds, measured from outside the game:
// a demonstration on the large arena without obstacles or slowing points grows its two
// trails by one pixel each a tick, so the trail pixels in canvas read-backs, over the
// time between them, give the rate. Read-backs across a round's end are left out.
//
//   node bench/web_pace.mjs [TICK_DELAY_MS=1|20] [SECONDS=10] [VIEWPORT=800x640]
//
// (800 x 640 shows the picture smoothed by the page; 1280 x 988 exactly twice.)
//
// Prints one line: ticks/s, the share of the 1000 / TICK_DELAY_MS expected, and how much
// play the figure rests on. Uses the web build in build/web and /usr/bin/chromium.
import * as sk from '../tests/hosts/web/support.mjs';

const delay = Number(process.argv[2] || 1);
const seconds = Number(process.argv[3] || 10);
const [vw, vh] = (process.argv[4] || '800x640').split('x').map(Number);
const speedKeys = { 60: [], 40: [], 20: [], 7: ['4'], 1: ['4', '4'] };
const fromSpeed3 = { 60: ['4', '4', '4'], 40: ['4', '4', '4', '4'], 20: [], 7: ['4'], 1: ['4', '4'] };
if (!(delay in speedKeys)) throw new Error('TICK_DELAY_MS is one of 60, 40, 20, 7, 1');

const server = await sk.serve();
const browser = await sk.browser();
try {
  const { page } = await sk.openPage(browser, { viewport: { width: vw, height: vh } });
  await page.goto(server.url);
  await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
  // Large arena, no obstacles (2 -> 3 -> 4 -> 1), no slowing points, the speed, a
  // demonstration. The menu drops a key typed during the beep of the one before: the
  // settings are checked against the headless backend's menu for the same keys.
  const menuKeys = ['2', '3', '3', '3', '5', ...fromSpeed3[delay], 'Enter', 'Enter', 'Enter'];
  for (const key of menuKeys) {
    await page.keyboard.press(key);
    await page.waitForTimeout(150);
  }
  const want = sk.dump({ clock: 1, keys: menuKeys.map((k, i) => [2000 + 100 * i, k === 'Enter' ? 'enter' : k]), endShot: true }).endShot;
  const lost = sk.difference(await sk.readCanvas(page), want);
  if (lost) throw new Error(`the menu is not as its keys would make it (a key lost?): ${lost}`);
  await page.keyboard.press('Space');
  // The counting is defined once, so the browser compiles it well: a read-back must cost
  // the game as little time as it can.
  await page.evaluate(() => {
    window.__skCount = () => {
      const c = document.getElementById('sk-canvas');
      const t = performance.now();
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let trail = 0, walls = 0, score = 0;
      const scoreFrom = 384 * 4 * c.width, scoreTo = 400 * 4 * c.width;
      for (let p = 0; p < d.length; p += 4) {
        if (d[p] === 0 && d[p + 1] === 0xaa) ++trail;  // green 00AA00 or cyan 00AAAA
        else if (d[p] === 0xff && d[p + 1] === 0xff && d[p + 2] === 0xff) ++walls;
        if (p >= scoreFrom && p < scoreTo && d[p]) score = (score * 31 + p) >>> 0;
      }
      return { t, trail, walls, score, ms: performance.now() - t };
    };
  });
  const samples = [];
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const s = await page.evaluate(() => window.__skCount());
    samples.push(s);
    await new Promise((r) => setTimeout(r, Number(process.env.SK_BENCH_EVERY_MS || 250)));
  }
  const readMs = samples.map((x) => x.ms).sort((a, b) => a - b);
  // Stretches of read-backs within one round: the trails grow by 2 pixels a tick. A
  // read-back shows the frame last painted, up to a frame behind the game, so one
  // interval is off by a frame's ticks either way; over a whole stretch only its two
  // ends are. The last interval of a stretch is left out: the round ended in it, and
  // what follows a crash (the crash tone's 400 ms, the stillness before the winner's
  // screen) shows the arena without growth.
  const stretches = [];
  let run = [];
  const close = () => {
    while (run.length > 1 && run[run.length - 1].trail === run[run.length - 2].trail) run.pop();
    run.pop();
    if (run.length > 1 && run[run.length - 1].t - run[0].t >= 500) stretches.push(run);
    run = [];
  };
  for (const x of samples) {
    const last = run[run.length - 1];
    const playing = x.walls > 1000 && x.trail > 0;
    if (last && (!playing || x.score !== last.score || x.trail < last.trail)) close();
    if (playing) run.push(x);
  }
  close();
  let ticks = 0, ms = 0;
  for (const r of stretches) {
    ticks += (r[r.length - 1].trail - r[0].trail) / 2;
    ms += r[r.length - 1].t - r[0].t;
  }
  if (ms < 2000) throw new Error(`too little play to measure (${ms.toFixed(0)} ms)`);
  const rate = ticks / (ms / 1000);
  const expected = 1000 / delay;
  console.log(`page   tick_delay ${delay} ms: ${rate.toFixed(1)} ticks/s = ${(rate / expected).toFixed(4)} of ${expected}` +
    ` (${ticks.toFixed(0)} ticks in ${stretches.length} rounds' stretches, ${(ms / 1000).toFixed(1)} s of play;` +
    ` a read-back takes ${readMs[readMs.length >> 1].toFixed(1)} ms)`);
} finally {
  await browser.close();
  await server.close();
}
