// SPDX-License-Identifier: GPL-2.0-or-later
// The text console of the window and of the page, pixel for pixel: the same farewell
// screen, reached by the same keys, read back from the real window under Xvfb
// (tests/e2e/console_capture.py) and from the page's canvas in Chromium, with the
// cursor on and with it off. Both show it through the PC's one text rasteriser.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as sk from './support.mjs';

const program = process.env.SK_PROGRAM || path.join(sk.root, 'build/test/sk');
const capture = path.join(sk.root, 'tests/e2e/console_capture.py');

// The farewell screen leaves the cursor at column 1 of row 15, on a blank cell.
const CURSOR_CELL = [0, 14 * 16, 7, 15 * 16 - 1];
const cursorInk = (screen) => 128 - sk.colourCount(screen, 0, ...CURSOR_CELL);

describe('the text console, in the window and on the page', () => {
  let server, browser, page, windowOn, windowOff;
  before(async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sk-console-'));
    try {
      const out = execFileSync('python3', [capture, program, dir], { encoding: 'utf8', timeout: 120000 });
      assert.match(out, /captured/);
      windowOn = sk.readPgm(path.join(dir, 'on.pgm'));
      windowOff = sk.readPgm(path.join(dir, 'off.pgm'));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    server = await sk.serve();
    browser = await sk.browser();
    ({ page } = await sk.openPage(browser));
    await page.goto(server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('the window showed the farewell screen: its band and its lines', () => {
    for (const shot of [windowOn, windowOff]) {
      assert.equal(shot.width, 640);
      assert.equal(shot.height, 400);
      assert.ok(sk.colourCount(shot, 11, 0, 0, 639, 12 * 16 - 1) > 20000, 'the light cyan band over rows 1 to 12');
      // Its six lines on rows 4 to 9, in light blue, light red, yellow three times, light green.
      for (const [row, colour] of [[4, 9], [5, 12], [6, 14], [7, 14], [8, 14], [9, 10]])
        assert.ok(sk.colourCount(shot, colour, 0, (row - 1) * 16, 639, row * 16 - 1) > 100, `the line of row ${row}`);
    }
    assert.equal(cursorInk(windowOn), 16, 'the cursor on: two lines of its cell');
    assert.equal(cursorInk(windowOff), 0);
  });

  it('the page shows the same pixels, the cursor on and off', async () => {
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    await page.waitForTimeout(100);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    await page.keyboard.press('KeyA');
    await sk.waitFor(() => page.evaluate(() => document.body.dataset.exitCode === '0'), 4000, 'the program\'s end');
    let on = null, off = null;
    const end = Date.now() + 3000;
    while (Date.now() < end && (!on || !off)) {
      const c = await sk.readCanvas(page);
      const ink = cursorInk(c);
      if (ink === 16) on = c;
      else if (ink === 0) off = c;
      await page.waitForTimeout(30);
    }
    assert.ok(on && off, 'the page\'s cursor seen both on and off');
    assert.equal(sk.difference(on, windowOn), null, 'the cursor on');
    assert.equal(sk.difference(off, windowOff), null, 'the cursor off');
  });
});
