// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads in the page, through a stand-in for navigator.getGamepads that the test
// moves: Start starts a match, the first pad's d-pad steers green, the second pad's
// stick steers blue; a third pad waits and takes green's place when green's pad is
// pulled out; Back leaves the match.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';

// Standard layout: 9 Start, 8 Back, 12..15 up, down, left, right.
const BUTTON = { start: 9, back: 8, up: 12, down: 13, left: 14, right: 15 };

// The page's Gamepad API, held by the test: window.__pads.
function standIn() {
  window.__pads = [];
  const pad = (index) => ({
    index, id: `test pad ${index}`, connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
  });
  // As a browser does, it says when a pad comes.
  window.__plug = (index) => {
    window.__pads[index] = pad(index);
    window.dispatchEvent(new Event('gamepadconnected'));
  };
  window.__pull = (index) => { window.__pads[index] = null; };
  navigator.getGamepads = () => window.__pads.slice();
}

describe('gamepads in the page', () => {
  let server, browser, page;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    ({ page } = await sk.openPage(browser, { init: [standIn] }));
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  // A press and a release, each seen by at least one animation frame.
  const tap = async (index, button) => {
    await page.evaluate(([i, b]) => { window.__pads[i].buttons[b] = { pressed: true, value: 1 }; }, [index, button]);
    await page.waitForTimeout(60);
    await page.evaluate(([i, b]) => { window.__pads[i].buttons[b] = { pressed: false, value: 0 }; }, [index, button]);
    await page.waitForTimeout(60);
  };
  const stick = async (index, x, y) => {
    await page.evaluate(([i, ax, ay]) => { window.__pads[i].axes = [ax, ay, 0, 0]; }, [index, x, y]);
    await page.waitForTimeout(60);
  };

  const dpad = (index) => (b) => tap(index, b.way === 'across' ? (b.y < 240 ? BUTTON.down : BUTTON.up) : (b.x < 320 ? BUTTON.right : BUTTON.left));

  it('Start on the first pad starts a match; its d-pad steers green', async () => {
    await page.evaluate(() => window.__plug(0));
    await page.waitForTimeout(100);
    await tap(0, BUTTON.start);
    await sk.waitFor(async () => sk.colourCount(await sk.readCanvas(page), 15) > 1000, 3000, 'the arena');
    await sk.turned(page, sk.GREEN, dpad(0));
  });

  it('the second pad plugged in mid-match steers blue with its stick', async () => {
    await page.evaluate(() => window.__plug(1));
    await page.waitForTimeout(100);
    await sk.turned(page, sk.BLUE, async (b) => {
      const [x, y] = b.way === 'across' ? [0, b.y < 240 ? 1 : -1] : [b.x < 320 ? 1 : -1, 0];
      await stick(1, x, y);
      await stick(1, 0, 0);  // back to the middle
    });
  });

  it('a third pad waits, and takes green\'s place when green\'s pad is pulled out', async () => {
    await page.evaluate(() => window.__plug(2));
    await page.waitForTimeout(100);
    // Waiting: its d-pad steers no one.
    const [before, still] = await sk.around(page, sk.GREEN, dpad(2));
    assert.equal(still.way, before.way, 'a waiting pad steers no one');
    await page.evaluate(() => window.__pull(0));
    await page.waitForTimeout(100);
    await sk.turned(page, sk.GREEN, dpad(2));
  });

  it('Back leaves the match for the menu', async () => {
    for (let attempt = 0; ; ++attempt) {
      await tap(2, BUTTON.back);
      try {
        await sk.waitFor(() => sk.menuShown(page), 2500, 'the menu');
        break;
      } catch (e) {
        // Dropped with a crash message's waiting keys: once more.
        if (attempt === 3) throw e;
      }
    }
  });
});
