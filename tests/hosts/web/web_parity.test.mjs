// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel parity: the canvas read back equals the page the headless backend draws
// (sk_page_dump) for the same keys and the same clock. The browser's clock is
// Playwright's: Date starts at a fixed second and time moves only when the test says,
// so the page runs on the same timeline as the headless machine, and randomize draws the
// same seeds. The page itself has no hook for any of this.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';

// 1 May 2024, 12:00:00 UTC: a whole second, so time(0) is the same in both.
const START_MS = 1714564800000;
const CLOCK = START_MS / 1000;

// The frame that shows a screen is painted at the next animation frame (16 ms) after
// the screen was drawn; a shot this late in a wait is sure to see it.
const FRAME_MS = 16;

function session(query = '') {
  const s = {};
  s.now = 0;  // ms since the program started
  s.keys = [];
  s.open = async () => {
    s.server = await sk.serve();
    s.browser = await sk.browser();
    ({ context: s.context, page: s.page, record: s.record } = await sk.openPage(s.browser));
    await s.context.clock.install({ time: START_MS });
    await s.context.clock.pauseAt(START_MS);
    await s.page.goto(s.server.url + query);
    // With the clock standing, the program starts at START_MS and waits in its first delay.
    await s.page.waitForFunction(() => Module.calledRun);
  };
  s.runTo = async (ms) => {
    assert.ok(ms >= s.now, `time runs forward only (${ms} < ${s.now})`);
    await s.context.clock.runFor(ms - s.now);
    s.now = ms;
  };
  s.press = async (ms, key, name) => {
    await s.runTo(ms);
    await s.page.keyboard.press(key);
    s.keys.push([ms, name]);
  };
  s.close = async () => {
    if (s.browser) await s.browser.close();
    if (s.server) await s.server.close();
  };
  return s;
}

async function expectScreen(s, want, what, ignore) {
  const got = await sk.readCanvas(s.page);
  assert.equal(sk.difference(got, want, ignore), null, `${what}: canvas and headless page differ`);
  return got;
}

// The cursor's cell blinks on the page and is drawn off in the dump.
function cursorCell(col, row) {
  return (x, y) => x >= 8 * (col - 1) && x < 8 * col && y >= 16 * (row - 1) && y < 16 * row;
}

describe('the canvas shows the page the headless backend draws (640 x 480)', () => {
  const s = session();
  let demo = null;  // the demonstration's timeline from the headless run
  before(s.open);
  after(s.close);

  it('the title, white at the end of its 16 passes', async () => {
    const t = 1250 + 50 - 10;  // the last pass stands from 1250 to 1300 ms
    await s.runTo(t);
    await expectScreen(s, sk.dump({ clock: CLOCK, shots: [t] }).shots[0], 'title');
  });

  it('the menu after several keys; the browser\'s own key repeat types nothing', async () => {
    await s.press(2000, '2', '2');
    await s.press(2100, '2', '2');
    await s.press(2200, '3', '3');
    // Held with the browser repeating it: one press, as the PC's keyboard gives it
    // before its own repeat starts (500 ms).
    await s.runTo(2300);
    await s.page.keyboard.down('3');
    s.keys.push([2300, '3']);
    await s.runTo(2350);
    await s.page.keyboard.down('3');
    await s.page.keyboard.down('3');
    await s.runTo(2400);
    await s.page.keyboard.up('3');
    await s.runTo(2600);
    const want = sk.dump({ clock: CLOCK, keys: s.keys, endShot: true }).endShot;
    const got = await expectScreen(s, want, 'menu');
    assert.ok(sk.colourCount(got, 13) > 100, 'the marked values (colour 13) are on the menu');
  });

  it('a demonstration\'s arena after its set-up', async () => {
    for (const [ms, key] of [[2600, 'Enter'], [2700, 'Enter'], [2800, 'Enter'], [2900, 'Space']])
      await s.press(ms, key, key === 'Space' ? 'space' : 'enter');
    demo = sk.dump({ clock: CLOCK, keys: s.keys, pauses: 17, until: 120000 });
    // The first tick's delay after the space's beep: the arena stands as the set-up drew it.
    const first = demo.pauses.find(([at, ms]) => at > 2900 && ms === 20);
    assert.ok(first, 'the headless run has a first tick');
    const t = first[0] + first[1] - 1;
    assert.ok(t - first[0] >= FRAME_MS);
    await s.runTo(t);
    const got = await expectScreen(s, sk.dump({ clock: CLOCK, keys: s.keys, shots: [t] }).shots[0], 'arena');
    assert.ok(sk.colourCount(got, 15) > 500, 'walls and obstacles (colour 15) stand');
  });

  it('the first crash message', async () => {
    const crash = demo.pauses.find(([, ms]) => ms === 1500);
    assert.ok(crash, 'the headless run has a crash');
    const t = crash[0] + 750;
    await s.runTo(t);
    const got = await expectScreen(s, sk.dump({ clock: CLOCK, keys: s.keys, shots: [t] }).shots[0], 'crash message');
    assert.ok(sk.colourCount(got, 2) + sk.colourCount(got, 3) > 60, 'the message in a player\'s colour');
  });

  it('the winner\'s screen, waiting for a key', async () => {
    const end = sk.dump({ clock: CLOCK, keys: s.keys, endShot: true });
    assert.ok(end.end > s.now && end.end < 120000, `the headless match ends (at ${end.end} ms)`);
    await s.runTo(end.end + 200);
    await expectScreen(s, end.endShot, 'winner\'s screen');
  });

  it('made no request but for its own files', () => {
    const own = s.record.requests.filter((u) => u.startsWith(s.server.url));
    assert.deepEqual(s.record.requests.filter((u) => !own.includes(u)), []);
    assert.deepEqual(s.record.errors, []);
  });
});

describe('the EGA geometry (640 x 350) and Ctrl-Break', () => {
  const s = session('?screen=640x350');
  before(s.open);
  after(s.close);

  it('the menu on 350 rows', async () => {
    await s.press(2000, '1', '1');
    await s.runTo(2500);
    const want = sk.dump({ clock: CLOCK, rows: 350, keys: s.keys, endShot: true }).endShot;
    assert.equal(want.height, 350);
    await expectScreen(s, want, 'menu at 350 rows');
  });

  it('Ctrl+C: the text screen with the break message, the program ended', async () => {
    await s.runTo(3000);
    await s.page.keyboard.press('Control+KeyC');
    s.keys.push([3000, 'break']);
    await s.runTo(3500);
    const want = sk.dump({ clock: CLOCK, rows: 350, keys: s.keys, endShot: true }).endShot;
    assert.equal(want.height, 400);
    // The cursor stands below the message, at column 1 of row 2 (the message's line end).
    await expectScreen(s, want, 'break screen', cursorCell(1, 2));
    assert.equal(await s.page.evaluate(() => document.body.dataset.exitCode), '0');
  });
});
