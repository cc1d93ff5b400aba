// SPDX-License-Identifier: GPL-2.0-or-later
// The page in the player's own way: ?language=en and the bar's language control (kept
// for the next start) show the game in English, as the headless backend draws it;
// ?keys= moves a steering key, by sk.conf's rules, and a key sk.conf refuses is refused
// here too, said on the bar; remember keeps the menu's choices for the next start, and
// a session recorded with them plays natively.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as sk from './support.mjs';

const START_MS = 1714564800000;
// The clock runs from its install until it is paused: a little later, so that a busy
// machine never finds it past that moment already.
const PAUSE_AFTER_MS = 1000;
const CLOCK = START_MS / 1000;
const MENU_MS = 2500;  // the menu stands, drawn, with no key typed
const program = process.env.SK_PROGRAM || path.join(sk.root, 'build/test/sk');
const skReplay = path.join(path.dirname(program), 'sk-replay');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sk-page-own-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

const line = (page) => page.evaluate(() => {
  const l = document.getElementById('sk-session');
  return { text: l ? l.textContent : '', failed: !!(l && l.hasAttribute('data-failed')) };
});

async function menuUp(page) {
  await sk.waitFor(() => sk.menuShown(page), 8000, 'the menu');
  await page.waitForTimeout(200);  // painted whole
  return sk.readCanvas(page);
}

describe('the game in English', () => {
  let server, browser;
  const english = sk.dump({ clock: CLOCK, language: 'en', shots: [MENU_MS] }).shots[0];
  const czech = sk.dump({ clock: CLOCK, shots: [MENU_MS] }).shots[0];
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('the two menus differ (the comparisons below can fail)', () => {
    assert.notEqual(sk.difference(english, czech), null);
  });

  it('?language=en: the menu as the headless backend draws it in English', async () => {
    const { context, page } = await sk.openPage(browser);
    try {
      await page.goto(`${server.url}?language=en`);
      assert.equal(sk.difference(await menuUp(page), english), null);
      assert.equal(await page.inputValue('#sk-language'), 'en');
      // The page's own words follow: the bar, the sound's notice, the pause.
      assert.equal(await page.textContent('#sk-full'), 'Full screen');
      assert.equal(await page.getAttribute('#sk-pad-green', 'aria-label'), 'Green player');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      assert.match(await page.textContent('#sk-notice'), /^The sound starts with the first key or tap/);
      await page.locator('#sk-pause-button').click();
      await sk.waitFor(() => page.isVisible('#sk-pause'), 3000, 'the pause');
      assert.match(await page.textContent('#sk-pause'), /^Pause\. The next key goes on/);
      assert.equal(await page.textContent('#sk-pause-button'), 'Pause');
    } finally {
      await context.close();
    }
  });

  it('the bar\'s control: English, kept for the next start, and back to Czech', async () => {
    const { context, page } = await sk.openPage(browser);
    try {
      await page.goto(server.url);
      assert.equal(sk.difference(await menuUp(page), czech), null, 'Czech by default');
      await Promise.all([page.waitForNavigation(), page.selectOption('#sk-language', 'en')]);
      assert.equal(sk.difference(await menuUp(page), english), null, 'English at once');
      await page.goto(server.url);
      assert.equal(sk.difference(await menuUp(page), english), null, 'English at the next start');
      assert.equal(await page.textContent('#sk-download'), 'Download', 'the bar speaks English too');
      await Promise.all([page.waitForNavigation(), page.selectOption('#sk-language', 'cs')]);
      assert.equal(sk.difference(await menuUp(page), czech), null, 'Czech again');
    } finally {
      await context.close();
    }
  });
});

describe('keys of one\'s own', () => {
  let server, browser;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('?keys=: green steers with I, J, K, L in a match of two players', async () => {
    const { context, page } = await sk.openPage(browser);
    try {
      await page.goto(`${server.url}?keys=green_up:i,green_down:k,green_left:j,green_right:l`);
      await menuUp(page);
      assert.deepEqual(await line(page), { text: '', failed: false }, 'nothing refused');
      await page.keyboard.press('Space');
      await page.waitForTimeout(1500);
      await sk.turned(page, sk.GREEN, (w) => page.keyboard.press(w.way === 'across' ? 'KeyI' : 'KeyJ'));
    } finally {
      await context.close();
    }
  });

  for (const [keys, why] of [['green_up:a', /green_up.*a.*answers the question/], ['blue_left:q', /blue_left.*q/],
    ['green_up:w,blue_up:w', /blue_up.*w.*already steers green up/]]) {
    it(`?keys=${keys} is refused as sk.conf refuses it, on the bar`, async () => {
      const { context, page } = await sk.openPage(browser);
      try {
        await page.goto(`${server.url}?keys=${keys}`);
        await menuUp(page);
        const l = await line(page);
        assert.ok(l.failed && why.test(l.text), `the bar says: ${l.text}`);
      } finally {
        await context.close();
      }
    });
  }
});

describe('remember', () => {
  let server, browser;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('keeps the menu\'s choices for the next start; a session with them plays natively', async () => {
    // On Playwright's clock, so that no key falls into a crash message's wait.
    const { context, page } = await sk.openPage(browser);
    const clock = context.clock;
    const start = async (go) => {
      await go();
      await page.waitForFunction(() => Module.calledRun);
      await clock.runFor(MENU_MS);
      assert.ok(await sk.menuShown(page), 'the menu is up');
      return sk.readCanvas(page);
    };
    const press = async (keys, ms) => {
      for (const key of keys) {
        await page.keyboard.press(key);
        await clock.runFor(ms);
      }
    };
    try {
      await clock.install({ time: START_MS });
      await clock.pauseAt(START_MS + PAUSE_AFTER_MS);
      const plain = await start(() => page.goto(server.url));
      await page.click('#sk-own-way');
      await page.check('#sk-own-remember');
      await start(() => Promise.all([page.waitForNavigation(), page.click('#sk-own-save')]));
      await press(['2', '2', '3', '4'], 150);
      const chosen = await sk.readCanvas(page);
      assert.notEqual(sk.difference(chosen, plain), null, 'the choices show');
      assert.equal(sk.difference(await start(() => page.goto(server.url)), chosen), null, 'the next start shows them again');
      // A demonstration with them, recorded, and the game ended.
      await press(['Enter', 'Enter', 'Enter', 'Space'], 100);
      await clock.runFor(2500);
      await press(['Escape', 'Escape', 'KeyA'], 500);
      await clock.runFor(3000);
      assert.equal(await page.getAttribute('body', 'data-session-end'), 'recorded');
      await clock.runFor(1000);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#sk-download')]);
      const file = path.join(tmp, 'remembered.skr');
      await download.saveAs(file);
      const r = spawnSync(skReplay, ['--', file], { encoding: 'utf8' });
      assert.equal(r.status, 0, r.stdout + r.stderr);
      assert.match(r.stdout, /^match 1: green \d, blue \d, [1-9]\d* ticks, left with Escape/m);
      assert.ok(r.stdout.includes(`screen ${await page.getAttribute('body', 'data-session-screen')}`), r.stdout);
    } finally {
      await context.close();
    }
  });
});
