// SPDX-License-Identifier: GPL-2.0-or-later
// The page as a player meets it, on the browser's real clock: Enter three times and
// Space start a demonstration, Escape goes back to the menu, Escape and "a" end with the
// farewell screen, which stays, and the page offers a new start. The game's keys do not
// scroll or leave the page; a browser without Web Audio plays silent and says so, one
// without WebAssembly says why nothing runs.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';

const CLOCK = 1714564800;  // any second: the screens compared here draw nothing random

// Where the scoreboard's "D E M O" stands at 640 x 480 (text size 1, colour 14).
const DEMO_LABEL = [280, 400, 350, 414];

const menuShown = sk.menuShown;

describe('a demonstration, back to the menu, and the way out', () => {
  let server, browser, context, page, record;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    ({ context, page, record } = await sk.openPage(browser));
    await page.goto(server.url);
    // What the page did with each key: a listener after the page's own sees it.
    await page.evaluate(() => {
      window.__skKeys = [];
      window.addEventListener('keydown', (e) => window.__skKeys.push([e.code, e.defaultPrevented]));
    });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('starts with the loading text on the text screen, then the menu', async () => {
    // "Loading Stezkovka+...." on row 2 in light grey, on the text screen (which the page
    // may show a moment before the text is painted on it).
    await sk.waitFor(async () => await sk.textScreenShown(page) &&
      sk.colourCount(await sk.readCanvas(page), 7, 0, 16, 22 * 8, 31) > 60, 10000, 'the loading text in grey on row 2');
    await sk.waitFor(() => menuShown(page), 5000, 'the menu');
  });

  it('Enter three times and Space start a demonstration', async () => {
    await sk.menuKeys(page, ['Enter', 'Enter', 'Enter', 'Space']);
    const [x0, y0, x1, y1] = DEMO_LABEL;
    const first = await sk.waitFor(async () => {
      const c = await sk.readCanvas(page);
      return sk.colourCount(c, 14, x0, y0, x1, y1) > 20 && c;
    }, 3000, 'the demonstration\'s label');
    await page.waitForTimeout(500);
    const later = await sk.readCanvas(page);
    const trail = (c) => sk.colourCount(c, 2) + sk.colourCount(c, 3);
    assert.ok(trail(later) > trail(first) + 20, `the trails grow (${trail(first)} then ${trail(later)} pixels)`);
  });

  it('Escape returns to the menu, as the headless backend draws it', async () => {
    await page.keyboard.press('Escape');
    await sk.waitFor(() => menuShown(page), 3000, 'the menu');
    await page.waitForTimeout(100);
    // The menu drawn afresh after a demonstration left with Escape.
    const keys = [[2000, 'enter'], [2100, 'enter'], [2200, 'enter'], [2300, 'space'], [5010, 'esc']];
    const want = sk.dump({ clock: CLOCK, keys, endShot: true }).endShot;
    assert.equal(sk.difference(await sk.readCanvas(page), want), null);
  });

  it('Escape and "a" end with the farewell screen, which stays', async () => {
    await page.keyboard.press('Escape');
    await page.waitForTimeout(100);
    await page.keyboard.press('KeyA');
    await sk.waitFor(() => page.evaluate(() => document.body.dataset.exitCode === '0'), 4000, 'the program\'s end');
    const want = sk.dump({ clock: CLOCK, keys: [[2000, 'esc'], [2100, 'a']], endShot: true }).endShot;
    // The cursor blinks at column 1 of row 15.
    const cursor = (x, y) => x < 8 && y >= 14 * 16 && y < 15 * 16;
    assert.equal(sk.difference(await sk.readCanvas(page), want, cursor), null);
    await page.waitForTimeout(600);
    assert.equal(sk.difference(await sk.readCanvas(page), want, cursor), null, 'the farewell screen stays');
    // Keys after the end change nothing.
    await page.keyboard.press('Space');
    await page.waitForTimeout(100);
    assert.equal(sk.difference(await sk.readCanvas(page), want, cursor), null);
  });

  it('kept the game\'s keys from the browser', async () => {
    const keys = await page.evaluate(() => window.__skKeys);
    assert.equal(keys.length, 8);
    // All but the last, typed after the end, when the page plays no more.
    for (const [code, prevented] of keys.slice(0, -1)) assert.ok(prevented, `${code} was left to the browser`);
    assert.deepEqual(keys[keys.length - 1], ['Space', false]);
    assert.equal(await page.evaluate(() => window.scrollX + window.scrollY), 0);
  });

  it('offers one way to start again, which starts the program anew', async () => {
    const again = page.locator('#sk-again');
    assert.ok(await again.isVisible(), 'the start-again button shows');
    await again.click();
    await sk.waitFor(() => page.evaluate(() => typeof Module === 'object' && Module.calledRun && !document.body.dataset.exitCode), 3000, 'a new start');
    assert.ok(!(await again.isVisible()), 'the button has gone with the old program');
    await sk.waitFor(() => menuShown(page), 5000, 'the menu of the new start');
  });

  it('made no request but for its own files', () => {
    const foreign = record.requests.filter((u) => !u.startsWith(server.url));
    assert.deepEqual(foreign, []);
    assert.deepEqual(record.errors, []);
  });
});

describe('the page\'s box, full screen and a stall', () => {
  let server, browser, page;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    ({ page } = await sk.openPage(browser, { viewport: { width: 1400, height: 1100 } }));
    await page.goto(server.url);
    await sk.waitFor(() => menuShown(page), 5000, 'the menu');
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const box = () => page.evaluate(() => {
    const r = document.getElementById('sk-canvas').getBoundingClientRect();
    const s = document.getElementById('sk-screen').getBoundingClientRect();
    return [r.left - s.left, r.top - s.top, r.width, r.height, s.width, s.height];
  });

  it('takes the largest 4:3 box, centred, following the window', async () => {
    // 1400 x (1100 less the bar): the width decides.
    let [x, y, w, h, sw, sh] = await box();
    assert.deepEqual([w, h], [1400, 1050]);
    assert.equal(x, (sw - w) / 2);
    assert.equal(y, Math.floor((sh - h) / 2));
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.waitForTimeout(100);
    [x, y, w, h] = await box();
    assert.deepEqual([w, h], [896, 672]);
    // Twice the page exactly: the canvas itself, crisp.
    await page.setViewportSize({ width: 1280, height: 988 });
    await page.waitForTimeout(100);
    [x, y, w, h] = await box();
    assert.deepEqual([w, h], [1280, 960]);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('sk-canvas')).imageRendering), 'pixelated');
    // Smaller than 640 x 480: the largest 4:3 box.
    await page.setViewportSize({ width: 500, height: 500 });
    await page.waitForTimeout(100);
    [x, y, w, h] = await box();
    assert.deepEqual([w, h], [500, 375]);
  });

  it('Alt+Enter switches to full screen and back, and types nothing', async () => {
    const before = await sk.readCanvas(page);
    await page.keyboard.press('Alt+Enter');
    await sk.waitFor(() => page.evaluate(() => !!document.fullscreenElement), 2000, 'full screen');
    await page.keyboard.press('Alt+Enter');
    await sk.waitFor(() => page.evaluate(() => !document.fullscreenElement), 2000, 'the window again');
    await page.waitForTimeout(100);
    assert.equal(sk.difference(await sk.readCanvas(page), before), null, 'the menu took no key');
  });

  it('after a long stall (a hidden tab) play resumes at its pace, with no burst of catch-up ticks', async () => {
    // Demonstration at 1 ms: no obstacles, no slowing points, the large arena.
    await sk.menuKeys(page, ['2', '3', '3', '3', '5', '4', '4', 'Enter', 'Enter', 'Enter', 'Space']);
    await sk.waitFor(async () => sk.colourCount(await sk.readCanvas(page), 15) > 1000, 3000, 'the arena');
    const trail = async () => { const c = await sk.readCanvas(page); return sk.colourCount(c, 2) + sk.colourCount(c, 3); };
    for (let attempt = 0; ; ++attempt) {
      const a = await trail();
      // The page's thread held for 1.5 s, as a hidden tab's timers are held back.
      await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 1500); });
      await page.waitForTimeout(100);
      const b = await trail();
      // A round may have ended meanwhile; then the trails start anew: try again.
      if (b < a && attempt < 3) continue;
      // 1.6 s at 1000 ticks a second would be over 3000 pixels; at its pace from where it
      // stood, 100 ms are about 200.
      assert.ok(b > a && b - a < 1000, `the trails grew by ${b - a} pixels across the stall`);
      break;
    }
  });
});

describe('a browser that lacks what the page needs', () => {
  let server, browser;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('without Web Audio: a message on the page, and the game plays silent', async () => {
    const { page } = await sk.openPage(browser, { init: [() => { delete window.AudioContext; delete window.webkitAudioContext; delete window.AudioWorkletNode; }] });
    await page.goto(server.url);
    const notice = await page.locator('#sk-notice').textContent();
    assert.match(notice, /Zvuk neni k dispozici/);
    await sk.waitFor(() => menuShown(page), 5000, 'the menu');
    await page.keyboard.press('Space');
    await sk.waitFor(async () => !(await menuShown(page)), 3000, 'a match');
    await page.close();
  });

  it('without a canvas: the start-up failure on the text screen, a key ends it with code 1', async () => {
    const { page } = await sk.openPage(browser, { init: [() => { HTMLCanvasElement.prototype.getContext = () => null; }] });
    await page.goto(server.url);
    const text = page.locator('#sk-text');
    await sk.waitFor(async () => /Stisknete nejakou klavesu/.test(await text.textContent()), 3000, 'the key prompt');
    assert.match(await text.textContent(), /Loading Stezkovka\+\.\.\.\.Graficka chyba: No canvas/);
    await page.keyboard.press('Space');
    await sk.waitFor(() => page.evaluate(() => document.body.dataset.exitCode === '1'), 2000, 'exit code 1');
    await page.close();
  });

  it('without WebAssembly: a message on the page says why nothing runs', async () => {
    const { page } = await sk.openPage(browser, { init: [() => { delete window.WebAssembly; }] });
    await page.goto(server.url);
    const fatal = page.locator('#sk-fatal');
    await sk.waitFor(() => fatal.isVisible(), 3000, 'the message');
    assert.match(await fatal.textContent(), /WebAssembly/);
    await page.close();
  });
});
