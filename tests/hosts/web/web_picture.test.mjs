// SPDX-License-Identifier: GPL-2.0-or-later
// The picture as the browser shows it (screenshots, not the canvas): the largest 4:3
// box; each pixel a whole square where that box is a whole multiple; elsewhere every
// one-pixel line of the menu shows with the same weight (no line doubled, none thinned),
// where it should. Full screen takes Escape through Keyboard Lock, so it reaches the game.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';
import * as sk from './support.mjs';

// Viewports: [width, height, what the picture is]. The bar under it takes 28 px.
const VIEWPORTS = [
  [1280, 988, 'exact'],    // twice
  [1920, 1468, 'exact'],   // three times
  [640, 508, 'exact'],     // once
  [1920, 955, 'sharp'],    // a maximised browser on a 1080p screen
  [1000, 700, 'sharp'],
  [1100, 1028, 'sharp'],
  [500, 500, 'sharp'],    // smaller than the page
];

const rgb = (i) => [sk.PALETTE[i] >> 16, (sk.PALETTE[i] >> 8) & 255, sk.PALETTE[i] & 255];

async function picture(page) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('sk-canvas').getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, kind: document.body.dataset.picture };
  });
  const shot = PNG.sync.read(await page.screenshot());
  const at = (x, y) => { const p = (y * shot.width + x) * 4; return [shot.data[p], shot.data[p + 1], shot.data[p + 2]]; };
  return { box, at };
}

// The menu's isolated one-pixel lines across column `cx`: rows y with colour over
// cx - 3 .. cx + 3, black on three rows above and below.
function thinLines(game, cx) {
  const px = (y, x = cx) => game.pixels[y * game.width + x];
  const lines = [];
  for (let y = 3; y < game.height - 3; ++y) {
    const across = [-3, -2, -1, 1, 2, 3].every((d) => px(y, cx + d) === px(y));
    if (px(y) && across && [-3, -2, -1, 1, 2, 3].every((d) => [-3, 0, 3].every((e) => !px(y + d, cx + e)))) lines.push([y, px(y)]);
  }
  return lines;
}

describe('the picture at every size', () => {
  let server, browser, page;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    ({ page } = await sk.openPage(browser, { viewport: { width: VIEWPORTS[0][0], height: VIEWPORTS[0][1] } }));
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  for (const [vw, vh, kind] of VIEWPORTS) {
    it(`${vw} x ${vh}: the largest 4:3 picture, ${kind}`, async () => {
      await page.setViewportSize({ width: vw, height: vh });
      await page.waitForTimeout(150);
      const game = await sk.readCanvas(page);
      const { box, at } = await picture(page);
      assert.equal(box.kind, kind);
      // The largest 4:3 box in the space above the bar, to a step of 4 x 3 pixels.
      const sw = vw, sh = vh - 28;
      const w = sw * 3 >= sh * 4 ? (sh - sh % 3) * 4 / 3 : sw - sw % 4;
      assert.deepEqual([box.w, box.h], [w, w * 3 / 4]);
      assert.equal(box.x, Math.floor((sw - box.w) / 2));
      if (kind === 'exact') {
        const k = box.w / 640;
        let wrong = 0, first = null;
        for (let y = 0; y < box.h; ++y) {
          for (let x = 0; x < box.w; ++x) {
            const want = rgb(game.pixels[Math.floor(y / k) * 640 + Math.floor(x / k)]);
            const got = at(box.x + x, box.y + y);
            if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) { ++wrong; first ??= [x, y, got, want]; }
          }
        }
        assert.equal(wrong, 0, `pixels off the page's own: first at ${JSON.stringify(first)}`);
        return;
      }
      // Each thin line of the menu's stripes weighs what one pixel's height does, and
      // stands where it should: sharp scaling makes them all alike.
      const s = box.h / game.height;
      const cx = 320;
      const X = Math.floor(box.x + (cx + 0.5) * (box.w / 640));
      const lines = thinLines(game, cx);
      assert.ok(lines.length >= 8, `the menu's stripes (${lines.length} thin lines)`);
      for (const [y, colour] of lines) {
        const c = rgb(colour), full = c[0] + c[1] + c[2];
        let ink = 0, moment = 0;
        for (let Y = Math.floor(box.y + (y - 1) * s); Y < Math.ceil(box.y + (y + 2) * s); ++Y) {
          const p = at(X, Y), v = (p[0] + p[1] + p[2]) / full;
          ink += v;
          moment += v * (Y + 0.5);
        }
        const centre = moment / ink, want = box.y + (y + 0.5) * s;
        assert.ok(Math.abs(ink - s) < 0.05 * s, `line ${y} weighs ${ink.toFixed(2)} px, not ${s.toFixed(2)}`);
        assert.ok(Math.abs(centre - want) < 0.35, `line ${y} stands at ${centre.toFixed(2)}, not ${want.toFixed(2)}`);
      }
    });
  }
});

describe('a small screen on its side', () => {
  it('the bar folds away beside the picture, which takes the whole height', async () => {
    const server = await sk.serve();
    const browser = await sk.browser();
    try {
      const { page } = await sk.openPage(browser, { viewport: { width: 844, height: 390 } });
      await page.goto(server.url);
      await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
      const [pic, bar] = await page.evaluate(() => ['sk-canvas', 'sk-bar'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom];
      }));
      assert.deepEqual([pic[1], pic[3]], [0, 390]);
      assert.ok(bar[2] <= pic[0], `the bar (${bar}) stays left of the picture (${pic})`);
      assert.ok(await page.locator('#sk-full').isVisible(), 'its buttons are still there');
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

describe('full screen and Escape', () => {
  let server, browser, page;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    // Keyboard Lock as the browser has it, with its calls seen.
    const spy = () => {
      window.__skLocks = [];
      const k = navigator.keyboard;
      if (!k || !k.lock) return;
      const lock = k.lock.bind(k);
      k.lock = (keys) => { window.__skLocks.push(keys); return lock(keys); };
    };
    ({ page } = await sk.openPage(browser, { init: [spy] }));
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('full screen locks Escape for the game, and Escape asks the question there', async () => {
    await page.keyboard.press('Alt+Enter');
    await sk.waitFor(() => page.evaluate(() => !!document.fullscreenElement), 2000, 'full screen');
    await sk.waitFor(() => page.evaluate(() => window.__skLocks.length > 0), 2000, 'Keyboard Lock');
    assert.deepEqual(await page.evaluate(() => window.__skLocks), [['Escape']]);
    await page.keyboard.press('Escape');
    await sk.waitFor(async () => {
      const c = await sk.readCanvas(page);
      return sk.colourCount(c, 14, 156, 148, 492, 172) > 200 && sk.colourCount(c, 9) === 0;
    }, 2000, 'the question "Navrat do OS ?"');
    assert.ok(await page.evaluate(() => !!document.fullscreenElement), 'still in full screen');
    // "n" stays: back to the menu, still in full screen, whose picture fills the screen's height.
    await page.keyboard.press('KeyN');
    await sk.waitFor(() => sk.menuShown(page), 2000, 'the menu again');
    const [w, vw, vh] = await page.evaluate(() => [document.getElementById('sk-canvas').getBoundingClientRect().width, innerWidth, innerHeight]);
    assert.equal(w, vw * 3 >= vh * 4 ? (vh - vh % 3) * 4 / 3 : vw - vw % 4, 'the picture fills the full screen');
    await page.keyboard.press('Alt+Enter');
    await sk.waitFor(() => page.evaluate(() => !document.fullscreenElement), 2000, 'the window again');
  });
});
