// SPDX-License-Identifier: GPL-2.0-or-later
// The page records every session and plays recordings, with the window's own recorder
// and player: a session played on the page is kept in the browser's storage, offered as
// a .skr file, and sk-replay plays that file to the screen the page ended on; the native
// program's recordings (the golden ones) play on the page to the screen and state hash
// sk-replay reports, whether named beside the page, opened or dropped; a bad file is
// said on the bar and the game plays on; storage refused is one line; the newest 20 stay.
// The browser's clock is Playwright's, so the page's minutes pass in moments.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as sk from './support.mjs';

const START_MS = 1714564800000;
// The clock runs from its install until it is paused: a little later, so that a busy
// machine never finds it past that moment already.
const PAUSE_AFTER_MS = 1000;
const program = process.env.SK_PROGRAM || path.join(sk.root, 'build/test/sk');
const skReplay = path.join(path.dirname(program), 'sk-replay');
const reader = path.join(sk.root, 'tests/replay/skr_reader.py');
const goldenDir = path.join(sk.root, 'tests/replay/golden/v2');
const GOLDEN = ['two-humans', 'sound-on-off', 'ega-350', 'demo-obstacles'];
// Long enough for the longest golden recording (a demonstration of 14,291 ticks).
const PLAYBACK_LIMIT_MS = 15 * 60 * 1000;

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sk-page-replay-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

const folderWith = (files) => sk.folderWith(tmp, files);

// sk-replay --fast's report: { status, matches: [lines], screen, end }.
function fast(file) {
  const r = spawnSync(skReplay, ['--', file], { encoding: 'utf8' });
  const lines = r.stdout.split('\n').filter(Boolean);
  const screen = lines.map((l) => l.match(/^screen ([0-9a-f]{16})$/)).find(Boolean);
  return { status: r.status, matches: lines.filter((l) => l.startsWith('match ')), screen: screen && screen[1],
    end: lines.find((l) => l.startsWith('end: ')), stderr: r.stderr };
}

// The state record of the recording's end, as the format's own reader reads it.
function endState(file) {
  const out = execFileSync('python3', [reader, file], { encoding: 'utf8' });
  const m = out.match(/type=state point=end .* hash=([0-9a-f]{16})/);
  return m && m[1];
}

function trail(c) { return sk.colourCount(c, sk.GREEN) + sk.colourCount(c, sk.BLUE); }

async function open(browser, url, { init = [] } = {}) {
  const o = await sk.openPage(browser, { init });
  await o.context.clock.install({ time: START_MS });
  await o.context.clock.pauseAt(START_MS + PAUSE_AFTER_MS);
  await o.page.goto(url);
  await o.page.waitForFunction(() => Module.calledRun, null, { timeout: 10000 });
  return o;
}

const attr = (page, name) => page.evaluate((n) => document.body.getAttribute(n), name);
const line = (page) => page.evaluate(() => {
  const l = document.getElementById('sk-session');
  return { text: l ? l.textContent : '', failed: !!(l && l.hasAttribute('data-failed')) };
});

// Runs the page's clock until the session has ended; on the way, whether trails grew.
async function playToEnd(page, clock, limit = PLAYBACK_LIMIT_MS) {
  let most = 0;
  for (let t = 0; t < limit; t += 2000) {
    await clock.runFor(2000);
    if (await attr(page, 'data-session-end')) return most;
    if ((t / 2000) % 5 === 0) most = Math.max(most, trail(await sk.readCanvas(page)));
  }
  throw new Error(`the playback did not end within ${limit} ms of the page's time`);
}

async function keptRecordings(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('stezkovka', 1);
    r.onsuccess = () => {
      const q = r.result.transaction('recordings').objectStore('recordings').getAll();
      q.onsuccess = () => { resolve(q.result.map((e) => ({ id: e.id, name: e.name, size: e.bytes.length }))); r.result.close(); };
      q.onerror = () => reject(q.error);
    };
    r.onerror = () => reject(r.error);
  }));
}

describe('a session played on the page is recorded, offered, and plays natively', () => {
  let server, browser, o, file;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    o = await open(browser, server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('a demonstration is played, left with Escape, and the game ended with "a"', async () => {
    const { page, context } = o;
    await context.clock.runFor(2500);
    assert.ok(await sk.menuShown(page), 'the menu is up');
    for (const key of ['Enter', 'Enter', 'Enter', 'Space']) {
      await page.keyboard.press(key);
      await context.clock.runFor(100);
    }
    await context.clock.runFor(2000);
    const a = trail(await sk.readCanvas(page));
    await context.clock.runFor(1000);
    const b = trail(await sk.readCanvas(page));
    assert.ok(b > a + 20, `the trails grow (${a} then ${b} pixels)`);
    for (const key of ['Escape', 'Escape', 'KeyA']) {
      await page.keyboard.press(key);
      await context.clock.runFor(500);
    }
    await context.clock.runFor(3000);
    assert.equal(await attr(page, 'data-exit-code'), '0');
    assert.equal(await attr(page, 'data-session-end'), 'recorded');
  });

  it('the recording is kept in the browser\'s storage', async () => {
    await o.context.clock.runFor(1000);
    await sk.waitFor(async () => (await keptRecordings(o.page)).length === 1, 5000, 'the kept recording');
    const [kept] = await keptRecordings(o.page);
    assert.match(kept.name, /^stezkovka-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.skr$/);
    assert.ok(kept.size > 100, `it holds the session (${kept.size} bytes)`);
  });

  it('the button offers it as a .skr file', async () => {
    const [download] = await Promise.all([o.page.waitForEvent('download'), o.page.click('#sk-download')]);
    assert.match(download.suggestedFilename(), /\.skr$/);
    file = path.join(tmp, 'page.skr');
    await download.saveAs(file);
    assert.equal(fs.readFileSync(file).subarray(0, 5).toString('latin1'), 'SKREC');
  });

  it('sk-replay plays it: the match, and the screen the page ended on', async () => {
    const r = fast(file);
    assert.equal(r.status, 0, `sk-replay: ${r.stderr}`);
    assert.equal(r.matches.length, 1, r.matches.join('\n'));
    const m = r.matches[0].match(/^match 1: green (\d), blue (\d), (\d+) ticks, left with Escape/);
    assert.ok(m && +m[3] > 100, `a match of some ticks, left with Escape: ${r.matches[0]}`);
    assert.equal(r.end, 'end: the program ended with exit code 0');
    assert.equal(r.screen, await attr(o.page, 'data-session-screen'), 'the same last screen');
    assert.equal(endState(file), await attr(o.page, 'data-session-state'), 'the same last state');
  });
});

describe('the native program\'s recordings play on the page to sk-replay\'s end', () => {
  let server, browser;
  const files = Object.fromEntries(GOLDEN.map((g) => [`${g}.skr`, fs.readFileSync(path.join(goldenDir, `${g}.skr`))]));
  before(async () => {
    server = await sk.serve(folderWith({ ...files, 'bad.skr': Buffer.from('SKREC\r\n\x1a\x02\x00\x01\x00\x03abc') }));
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  for (const g of GOLDEN) {
    it(`${g}.skr named beside the page`, async () => {
      const want = fast(path.join(goldenDir, `${g}.skr`));
      assert.equal(want.status, 0, want.stderr);
      assert.ok(want.matches.some((l) => / [1-9]\d* ticks/.test(l)), 'sk-replay plays a match of some ticks');
      const o = await open(browser, `${server.url}?replay=${g}.skr`);
      try {
        assert.equal(await attr(o.page, 'data-playing'), `${g}.skr`);
        const most = await playToEnd(o.page, o.context.clock);
        assert.ok(most > 20, `trails were drawn on the way (${most} pixels)`);
        assert.equal(await attr(o.page, 'data-session-status'), '0', (await line(o.page)).text);
        assert.equal(await attr(o.page, 'data-session-screen'), want.screen, 'the screen sk-replay ends on');
        const state = endState(path.join(goldenDir, `${g}.skr`));
        if (state) assert.equal(await attr(o.page, 'data-session-state'), state, 'the state the recording ends in');
        if (g === 'ega-350') assert.equal((await sk.readCanvas(o.page)).height, 350, 'on the recording\'s 350 rows');
        assert.deepEqual(await keptRecordings(o.page), [], 'a playback is not recorded');
      } finally {
        await o.context.close();
      }
    });
  }

  it('Escape stops a playback, said on the bar', async () => {
    const o = await open(browser, `${server.url}?replay=demo-obstacles.skr`);
    try {
      await o.context.clock.runFor(8000);
      await o.page.keyboard.press('Escape');
      await o.context.clock.runFor(500);
      assert.equal(await attr(o.page, 'data-session-end'), 'escape');
      assert.match((await line(o.page)).text, /demo-obstacles\.skr: playback stopped with Escape/);
    } finally {
      await o.context.close();
    }
  });

  for (const [name, why] of [['bad.skr', /bad\.skr: .+/], ['missing.skr', /missing\.skr: HTTP 404/],
    ['http://127.0.0.2:9/x.skr', /x\.skr: jen ze stejneho mista/]]) {
    it(`a bad one (${name}) is said on the bar, and the game plays on`, async () => {
      const o = await open(browser, `${server.url}?replay=${encodeURIComponent(name)}`);
      try {
        await o.context.clock.runFor(2500);
        const l = await line(o.page);
        assert.ok(l.failed && why.test(l.text), `the bar says: ${l.text}`);
        assert.ok(await sk.menuShown(o.page), 'the menu is up');
        assert.ok(!o.record.requests.some((u) => u.startsWith('http://127.0.0.2')), 'nothing asked of another place');
      } finally {
        await o.context.close();
      }
    });
  }

  it('one chosen with the Open button, and one dropped on the page', async () => {
    const want = fast(path.join(goldenDir, 'sound-on-off.skr'));
    for (const how of ['open', 'drop']) {
      const o = await open(browser, server.url);
      try {
        const navigated = o.page.waitForURL(/[?&]open=1/);
        if (how === 'open') {
          await o.page.setInputFiles('#sk-open-file', path.join(goldenDir, 'sound-on-off.skr'));
        } else {
          const bytes = [...files['sound-on-off.skr']];
          await o.page.evaluate((b) => {
            const t = new DataTransfer();
            t.items.add(new File([new Uint8Array(b)], 'sound-on-off.skr'));
            document.getElementById('sk-screen').dispatchEvent(new DragEvent('drop', { dataTransfer: t, bubbles: true, cancelable: true }));
          }, bytes);
        }
        await navigated;
        await o.page.waitForFunction(() => Module.calledRun);
        assert.equal(await attr(o.page, 'data-playing'), 'sound-on-off.skr', how);
        await playToEnd(o.page, o.context.clock);
        assert.equal(await attr(o.page, 'data-session-screen'), want.screen, `${how}: the screen sk-replay ends on`);
      } finally {
        await o.context.close();
      }
    }
  });
});

describe('the browser\'s storage', () => {
  let server, browser;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('keeps the newest 20 recordings', async () => {
    const o = await open(browser, server.url);
    try {
      await o.context.clock.runFor(1000);
      await sk.waitFor(async () => (await keptRecordings(o.page)).length === 1, 5000, 'this session kept');
      // 24 older sessions' recordings, as if kept before this one.
      await o.page.evaluate(() => new Promise((resolve, reject) => {
        const r = indexedDB.open('stezkovka', 1);
        r.onsuccess = () => {
          const t = r.result.transaction('recordings', 'readwrite');
          for (let i = 0; i < 24; ++i) t.objectStore('recordings').put({ name: `old-${i}.skr`, started: '', bytes: new Uint8Array(8) });
          t.oncomplete = () => { r.result.close(); resolve(); };
          t.onerror = () => reject(t.error);
        };
      }));
      await o.page.reload();
      await o.page.waitForFunction(() => Module.calledRun);
      await o.context.clock.runFor(1000);
      const kept = await sk.waitFor(async () => {
        const k = await keptRecordings(o.page);
        return k.length === 20 && k;
      }, 5000, '20 kept');
      const names = kept.map((k) => k.name);
      assert.ok(!names.includes('old-0.skr') && names.includes('old-23.skr'), names.join(' '));
      assert.match(names[19], /^stezkovka-/, 'the newest is this session\'s');
    } finally {
      await o.context.close();
    }
  });

  it('leaving the page ends its recording as the close button ends the window\'s', async () => {
    const o = await open(browser, server.url);
    try {
      await o.context.clock.runFor(2500);
      assert.ok(await sk.menuShown(o.page), 'the menu is up');
      for (const key of ['Enter', 'Enter', 'Enter', 'Space']) {  // a demonstration
        await o.page.keyboard.press(key);
        await o.context.clock.runFor(100);
      }
      await o.context.clock.runFor(2000);
      const a = trail(await sk.readCanvas(o.page));
      await o.context.clock.runFor(500);
      assert.ok(trail(await sk.readCanvas(o.page)) > a + 10, 'the demonstration is on');
      await o.page.reload();
      await o.page.waitForFunction(() => Module.calledRun);
      await o.context.clock.runFor(1000);
      const first = await sk.waitFor(async () => {
        const k = await keptRecordings(o.page);
        return k.length === 2 && k[0];
      }, 5000, 'both sessions kept');
      const bytes = await o.page.evaluate((id) => new Promise((resolve, reject) => {
        const r = indexedDB.open('stezkovka', 1);
        r.onsuccess = () => {
          const q = r.result.transaction('recordings').objectStore('recordings').get(id);
          q.onsuccess = () => { resolve(btoa(String.fromCharCode(...q.result.bytes))); r.result.close(); };
          q.onerror = () => reject(q.error);
        };
      }), first.id);
      const file = path.join(tmp, 'left.skr');
      fs.writeFileSync(file, Buffer.from(bytes, 'base64'));
      const records = execFileSync('python3', [reader, file], { encoding: 'utf8' }).trim().split('\n');
      assert.match(records[records.length - 1], /type=end reason=window closed/);
      const r = fast(file);
      assert.equal(r.status, 0, r.stderr);
      assert.match(r.end, /ended by closing the window, in match 1 at tick [1-9]/);
    } finally {
      await o.context.close();
    }
  });

  it('refused: one line on the bar, and the game plays on', async () => {
    const refuse = () => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused here', 'SecurityError'); } });
    };
    const o = await open(browser, server.url, { init: [refuse] });
    try {
      await o.context.clock.runFor(2500);
      const l = await line(o.page);
      assert.ok(l.failed && /Zaznam se neda ulozit/.test(l.text), l.text);
      assert.equal(l.text.split('|').length, 1, 'one line');
      assert.ok(await sk.menuShown(o.page), 'the menu is up');
    } finally {
      await o.context.close();
    }
  });
});
