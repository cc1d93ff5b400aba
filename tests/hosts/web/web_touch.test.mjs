// SPDX-License-Identifier: GPL-2.0-or-later
// The page on a touch screen, by taps alone (touch emulation, upright and on its side):
// the on-screen keys are buttons named for their keys, large enough for a finger and
// clear of the picture; a match is started, each pad steers its own player, and the game
// is left through the question. Touch neither scrolls nor zooms nor selects.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';

const NAMES = ['1', '2', '3', '4', '5', 'Enter', 'Space', 'Escape', 'a', 'n', 'Pause', 'q', 'x', 'c',
  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
const MIN_PX = 96 / 25.4 * 9;  // 9 mm in CSS pixels

for (const [orientation, viewport] of [['upright', { width: 390, height: 844 }], ['on its side', { width: 844, height: 390 }]]) {
  describe(`a touch screen ${orientation}`, () => {
    let server, browser, page, record;
    before(async () => {
      server = await sk.serve();
      browser = await sk.browser();
      const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
      page = await context.newPage();
      record = { errors: [] };
      page.on('pageerror', (e) => record.errors.push(String(e)));
      await page.goto(server.url);
      await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });

    const key = (name) => page.getByRole('button', { name, exact: true });

    it('shows a button for each key, large enough and clear of the picture and of each other', async () => {
      const picture = await page.locator('#sk-canvas').boundingBox();
      if (orientation === 'upright') {
        assert.equal(picture.y, 0, 'the picture on top');
        assert.ok(picture.width >= viewport.width - 4, `the picture at the full width (${picture.width})`);
      } else {
        assert.ok(picture.height >= viewport.height - 3, `the picture at the full height (${picture.height})`);
      }
      const boxes = [];
      for (const name of NAMES) {
        const b = await key(name).boundingBox();
        assert.ok(b, `a button named ${name}`);
        assert.ok(b.width >= MIN_PX && b.height >= MIN_PX, `${name} is ${b.width} x ${b.height} px`);
        assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= viewport.width && b.y + b.height <= viewport.height, `${name} on the screen`);
        const apart = (p, q) => p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y || q.y + q.height <= p.y;
        assert.ok(apart(b, picture), `${name} clear of the picture`);
        for (const [other, o] of boxes) assert.ok(apart(b, o), `${name} clear of ${other}`);
        boxes.push([name, b]);
      }
      // Green's pad at the left, blue's at the right.
      const centre = (name) => boxes.find(([n]) => n === name)[1].x;
      assert.ok(centre('x') < viewport.width / 2 && centre('ArrowRight') > viewport.width / 2);
      const style = await page.evaluate(() => [getComputedStyle(document.body).touchAction, getComputedStyle(document.body).userSelect]);
      assert.deepEqual(style, ['none', 'none']);
    });

    it('a match started and steered by both pads, by taps alone', async () => {
      await key('Space').tap();
      await sk.waitFor(async () => sk.colourCount(await sk.readCanvas(page), 15) > 1000, 3000, 'the arena');
      for (const [colour, turns] of [[sk.GREEN, { across: ['q', 'a'], along: ['x', 'c'] }], [sk.BLUE, { across: ['ArrowUp', 'ArrowDown'], along: ['ArrowLeft', 'ArrowRight'] }]]) {
        // A right angle, towards the middle of the arena.
        await sk.turned(page, colour, async (before) => {
          const [toLow, toHigh] = turns[before.way];
          const middle = before.way === 'across' ? before.y < 240 : before.x < 320;
          await key(middle ? toHigh : toLow).tap();
        });
      }
    });

    it('left through the question by taps alone', async () => {
      // An Escape tapped while a crash message shows is dropped with the round's waiting
      // keys: then once more.
      for (let attempt = 0; ; ++attempt) {
        await key('Escape').tap();
        try {
          await sk.waitFor(() => sk.menuShown(page), 2500, 'the menu');
          break;
        } catch (e) {
          if (attempt === 3) throw e;
        }
      }
      const question = async () => { const c = await sk.readCanvas(page); return sk.colourCount(c, 14, 156, 148, 492, 172) > 200 && sk.colourCount(c, 9) === 0; };
      await key('Escape').tap();
      await sk.waitFor(question, 2000, 'the question');
      await key('n').tap();
      await sk.waitFor(() => sk.menuShown(page), 3000, 'the menu after "n"');
      await key('Escape').tap();
      await sk.waitFor(question, 2000, 'the question again');
      await key('a').tap();
      await sk.waitFor(() => page.evaluate(() => document.body.dataset.exitCode === '0'), 5000, 'the program\'s end');
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
      assert.deepEqual(record.errors, []);
    });
  });
}
