// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: the page's and the window's ticks a second side by side in one network
// game through sk-server on loopback, at 1 ms and 20 ms ticks. The page (served by
// sk-server --page) hosts, the window's program (sk on Xvfb) joins; the page sets up a
// demonstration on the large arena without obstacles or slowing points, and both sides'
// trails are counted in read-backs as bench/web_pace.mjs and web_pace_native.py count
// them (each on its own clock).
//
//   node bench/web_net_pace.mjs [PATH-TO-SK=build/test/sk] [SECONDS=10] [DELAYS=1,20] [PAGE=host|join]
//
// With PAGE=join the window hosts and the page joins.
//
// sk-server is taken from beside sk; the page from build/web.
import path from 'node:path';
import * as sk from '../tests/hosts/web/support.mjs';
import * as net from '../tests/hosts/web/netplay.mjs';

const skPath = path.resolve(process.argv[2] || `${sk.root}/build/test/sk`);
const seconds = Number(process.argv[3] || 10);
const delays = (process.argv[4] || '1,20').split(',').map(Number);
const pageHosts = (process.argv[5] || 'host') === 'host';
const serverPath = path.join(path.dirname(skPath), 'sk-server');
const fromSpeed3 = { 60: ['4', '4', '4'], 40: ['4', '4', '4', '4'], 20: [], 7: ['4'], 1: ['4', '4'] };

// Stretches of read-backs within one round (as web_pace.mjs): ticks a second.
function rate(samples) {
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
  return { rate: ms > 0 ? ticks / (ms / 1000) : 0, ticks, ms, stretches: stretches.length };
}

const server = await net.pageServer(serverPath);
const browser = await sk.browser();
try {
  for (const delay of delays) {
    let page, win;
    if (pageHosts) {
      page = await net.pageSide(browser, server, '?host', 'page');
      win = await net.nativeSide(skPath, server, 'join', await page.code(), 'window');
    } else {
      const room = `bench-pace-${delay}`;
      const starting = net.nativeSide(skPath, server, 'host', room, 'window');
      page = await sk.waitFor(async () => {
        const p = await net.pageSide(browser, server, `?join=${room}`, 'page');
        const said = await sk.waitFor(() => p.page.getAttribute('body', 'data-net-said'), 10000, 'the page joining');
        if (/joined room/.test(said)) return p;
        await p.close();
        return null;
      }, 30000, "the window's room");
      win = await starting;
    }
    try {
      await net.waitScreen(page, net.menuStripes, 20000, 'the menu');
      const menuKeys = ['2', '3', '3', '3', '5', ...fromSpeed3[delay], 'Enter', 'Enter', 'Enter'];
      for (const key of menuKeys) {
        await page.page.keyboard.press(key);
        await page.page.waitForTimeout(150);
      }
      await page.page.waitForTimeout(300);
      const want = sk.dump({ clock: 1, keys: menuKeys.map((k, i) => [2000 + 100 * i, k === 'Enter' ? 'enter' : k]), endShot: true }).endShot;
      for (const side of [page, win]) {
        const lost = sk.difference(await side.shot(), want);
        if (lost) throw new Error(`the ${side.name}'s menu is not as its keys would make it (a key lost?): ${lost}`);
      }
      await page.page.evaluate(() => {
        window.__skCount = () => {
          const c = document.getElementById('sk-canvas');
          const t = performance.now();
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let trail = 0, walls = 0, score = 0;
          const scoreFrom = 384 * 4 * c.width, scoreTo = 400 * 4 * c.width;
          for (let p = 0; p < d.length; p += 4) {
            if (d[p] === 0 && d[p + 1] === 0xaa) ++trail;
            else if (d[p] === 0xff && d[p + 1] === 0xff && d[p + 2] === 0xff) ++walls;
            if (p >= scoreFrom && p < scoreTo && d[p]) score = (score * 31 + p) >>> 0;
          }
          return { t, trail, walls, score };
        };
      });
      await page.page.keyboard.press('Space');
      const pageSamples = [], windowSamples = [];
      const end = Date.now() + seconds * 1000;
      while (Date.now() < end) {
        pageSamples.push(await page.page.evaluate(() => window.__skCount()));
        const [t, trail, walls, score] = (await win.count()).split(' ').map(Number);
        windowSamples.push({ t: t * 1000, trail, walls, score });
        await new Promise((r) => setTimeout(r, 200));
      }
      const title = await page.title();
      for (const [name, samples] of [['page  ', pageSamples], ['window', windowSamples]]) {
        const r = rate(samples);
        const hosting = (name.trim() === 'page') === pageHosts;
        console.log(`${name} (${hosting ? 'host' : 'guest'}) tick_delay ${delay} ms: ${r.rate.toFixed(1)} ticks/s = ` +
          `${(r.rate / (1000 / delay)).toFixed(4)} of ${1000 / delay} (${r.ticks.toFixed(0)} ticks in ${r.stretches} rounds' ` +
          `stretches, ${(r.ms / 1000).toFixed(1)} s of play)`);
      }
      console.log(`  ${title}`);
    } finally {
      await win.close();
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
