// SPDX-License-Identifier: GPL-2.0-or-later
// The page installable and offline: its manifest names the game's icons, drawn by the
// game's own icon code; its service worker keeps the page's own files and nothing else,
// so with the server gone the page still starts and plays. No request of the page, or
// of its worker, leaves the page's own host.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';
import * as sk from './support.mjs';

const OWN_FILES = ['index.html', 'index.js', 'index.wasm', 'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'];

describe('installed and offline', () => {
  let server, browser, context, page;
  const requests = [];
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    context = await browser.newContext({ viewport: { width: 800, height: 640 } });
    // Every request, the worker's too.
    context.on('request', (r) => requests.push(r.url()));
    page = await context.newPage();
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('names a manifest with the game\'s icons, which are the game\'s icon drawing', async () => {
    const href = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
    const manifest = await (await fetch(href)).json();
    assert.equal(manifest.name, 'STEZKOVKA+');
    assert.equal(manifest.start_url, './');
    const sizes = manifest.icons.map((i) => i.sizes).sort();
    assert.deepEqual(sizes, ['192x192', '512x512', 'any']);
    // Both sizes are one drawing on a 32 x 32 grid: each cell one colour of the
    // palette, the same cell by cell.
    const grids = [];
    for (const icon of manifest.icons.filter((i) => i.type === 'image/png')) {
      const png = PNG.sync.read(Buffer.from(await (await fetch(new URL(icon.src, href))).arrayBuffer()));
      assert.equal(`${png.width}x${png.height}`, icon.sizes);
      const cell = png.width / 32, at = (x, y) => png.data.readUInt32BE((y * png.width + x) * 4) >>> 8;
      const grid = [];
      for (let gy = 0; gy < 32; ++gy) {
        for (let gx = 0; gx < 32; ++gx) {
          const c = at(gx * cell, gy * cell);
          assert.ok(sk.PALETTE.includes(c), `${icon.src}: a colour of the palette at cell ${gx}, ${gy}`);
          assert.equal(at(gx * cell + cell - 1, gy * cell + cell - 1), c, `${icon.src}: cell ${gx}, ${gy} is one colour`);
          grid.push(c);
        }
      }
      grids.push(grid);
    }
    assert.equal(grids.length, 2);
    assert.deepEqual(grids[0], grids[1]);
    assert.ok(new Set(grids[0]).size >= 4, 'the drawing has its colours');
  });

  it('its service worker keeps the page\'s own files, and nothing else', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    // A page loaded before the worker came is not yet its own: once more.
    await page.reload();
    await sk.waitFor(() => page.evaluate(() => !!navigator.serviceWorker.controller), 5000, 'the worker in charge');
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    // Something else asked for through the worker is not kept.
    await page.evaluate(() => fetch('other.txt').catch(() => null));
    const kept = await page.evaluate(async () => {
      const out = [];
      for (const name of await caches.keys()) for (const r of await (await caches.open(name)).keys()) out.push(r.url);
      return out;
    });
    assert.deepEqual(kept.map((u) => u.slice(server.url.length)).sort(), [...OWN_FILES].sort());
  });

  it('starts and plays with the server gone', async () => {
    await server.close();
    await page.reload();
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu, offline');
    await page.keyboard.press('Space');
    await sk.waitFor(async () => sk.colourCount(await sk.readCanvas(page), 15) > 1000, 3000, 'a match');
    // And with a query, as the page may be opened.
    await page.goto(`${server.url}?screen=640x350`);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu at 640 x 350, offline');
    assert.equal(await page.evaluate(() => document.getElementById('sk-canvas').height), 350);
  });

  it('asked for nothing beyond the page\'s own host', () => {
    assert.ok(requests.length > 10, `the requests were seen (${requests.length})`);
    const foreign = requests.filter((u) => !u.startsWith(server.url));
    assert.deepEqual(foreign, []);
  });
});
