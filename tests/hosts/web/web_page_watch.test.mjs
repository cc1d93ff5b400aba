// SPDX-License-Identifier: GPL-2.0-or-later
// Watching a recording on the page: the window's watching keys. PageDown moves the
// title to the next round; `+` up to the fastest speed ends the playback in a moment of
// the page's time, on the state sk-replay ends on; PageUp and Home start the page anew
// with the recording and land on the state that playing there had (the speed kept).
// The browser's clock is Playwright's, so the page's minutes pass in moments.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as sk from './support.mjs';

const START_MS = 1714564800000;
const PAUSE_AFTER_MS = 1000;
const program = process.env.SK_PROGRAM || path.join(sk.root, 'build/test/sk');
const skReplay = path.join(path.dirname(program), 'sk-replay');
const reader = path.join(sk.root, 'tests/replay/skr_reader.py');
const GOLDEN = 'demo-obstacles';
const goldenFile = path.join(sk.root, 'tests/replay/golden/v2', `${GOLDEN}.skr`);
// From 1x: 2x 4x 8x 16x 32x 64x, then as fast as it goes.
const PRESSES_TO_FASTEST = 7;
const STEP_MS = 500;
const LIMIT_MS = 15 * 60 * 1000;

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sk-page-watch-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

const folderWith = (files) => sk.folderWith(tmp, files);

function fastScreen(file) {
  const r = spawnSync(skReplay, ['--', file], { encoding: 'utf8' });
  const m = r.stdout.match(/^screen ([0-9a-f]{16})$/m);
  return { status: r.status, screen: m && m[1], stderr: r.stderr };
}

function endState(file) {
  const out = execFileSync('python3', [reader, file], { encoding: 'utf8' });
  const m = out.match(/type=state point=end .* hash=([0-9a-f]{16})/);
  return m && m[1];
}

function trail(c) { return sk.colourCount(c, sk.GREEN) + sk.colourCount(c, sk.BLUE); }

const attr = (page, name) => page.evaluate((n) => document.body.getAttribute(n), name);

// "match 1, round 2, 0:41, 2x" (or "match 1, over, ...") -> its parts.
function position(text) {
  const m = /^match (\d+), (?:round (\d+)|over), (\d+):(\d\d), (\S+)$/.exec(text || '');
  return m && { match: +m[1], round: m[2] ? +m[2] : 0, seconds: +m[3] * 60 + +m[4], speed: m[5] };
}

// The golden recording playing on a page under Playwright's clock.
async function openPlayback() {
  const server = await sk.serve(folderWith({ [`${GOLDEN}.skr`]: fs.readFileSync(goldenFile) }));
  const browser = await sk.browser();
  const o = await sk.openPage(browser);
  await o.context.clock.install({ time: START_MS });
  await o.context.clock.pauseAt(START_MS + PAUSE_AFTER_MS);
  await o.page.goto(`${server.url}?replay=${GOLDEN}.skr`);
  await o.page.waitForFunction(() => Module.calledRun, null, { timeout: 10000 });
  return { server, browser, o };
}

async function press(o, key) {
  await o.page.keyboard.press(key);
  await o.context.clock.runFor(50);
}

describe('the watching keys on the page', () => {
  let server, browser, o;
  before(async () => {
    ({ server, browser, o } = await openPlayback());
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('the playback plays, and the title says where it is', async () => {
    assert.equal(await attr(o.page, 'data-playing'), `${GOLDEN}.skr`);
    await o.context.clock.runFor(4000);
    const a = trail(await sk.readCanvas(o.page));
    await o.context.clock.runFor(2000);
    const b = trail(await sk.readCanvas(o.page));
    assert.ok(b > a + 20, `the trails grow (${a} then ${b} pixels)`);
    const at = position(await attr(o.page, 'data-playback-position'));
    assert.ok(at && at.match === 1 && at.round >= 1 && at.speed === '1x', `in match 1 at 1x: ${JSON.stringify(at)}`);
    assert.ok((await o.page.title()).endsWith(await attr(o.page, 'data-playback-position')), await o.page.title());
  });

  it('PageDown goes to the next round', async () => {
    const before = position(await attr(o.page, 'data-playback-position'));
    await press(o, 'PageDown');
    await o.context.clock.runFor(STEP_MS);
    const after = position(await attr(o.page, 'data-playback-position'));
    assert.ok(after && after.match === 1 && after.round === before.round + 1,
      `the next round: ${JSON.stringify(before)} then ${JSON.stringify(after)}`);
    assert.ok(after.seconds > before.seconds, 'the game\'s time went on with it');
  });

  it('+ to the fastest ends it in a moment, on sk-replay\'s screen and the recorded state', async () => {
    const want = fastScreen(goldenFile);
    assert.equal(want.status, 0, want.stderr);
    const from = position(await attr(o.page, 'data-playback-position'));
    await press(o, 'NumpadAdd');
    await o.context.clock.runFor(STEP_MS);
    assert.equal(position(await attr(o.page, 'data-playback-position')).speed, '2x');
    for (let i = 1; i < PRESSES_TO_FASTEST; ++i) await press(o, 'NumpadAdd');
    let spent = 0;
    while (!(await attr(o.page, 'data-session-end')) && spent < LIMIT_MS) {
      await o.context.clock.runFor(STEP_MS);
      spent += STEP_MS;
    }
    assert.equal(await attr(o.page, 'data-session-end'), 'played', 'the playback ended by itself');
    const last = position(await attr(o.page, 'data-playback-position'));
    assert.equal(last.speed, 'fastest');
    const played = (last.seconds - from.seconds) * 1000;
    assert.ok(played > 20000, `a good part of the recording was left to play (${played} ms)`);
    assert.ok(spent < played / 8, `it took ${spent} ms of the page's time for ${played} ms of the game's`);
    assert.equal(await attr(o.page, 'data-session-status'), '0');
    assert.equal(await attr(o.page, 'data-session-screen'), want.screen, 'the screen sk-replay ends on');
    const state = endState(goldenFile);
    assert.ok(state, 'the recording holds its end state');
    assert.equal(await attr(o.page, 'data-session-state'), state, 'the state the recording ends in');
  });
});

describe('the keys that go back on the page', () => {
  let server, browser, o;
  before(async () => {
    ({ server, browser, o } = await openPlayback());
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  // Plays on until round `n` of the match (at most LIMIT_MS of the page's time).
  async function playToRound(n) {
    for (let spent = 0; spent < LIMIT_MS; spent += STEP_MS) {
      const at = position(await attr(o.page, 'data-playback-position'));
      if (at && at.match === 1 && at.round >= n) return at;
      await o.context.clock.runFor(STEP_MS);
    }
    throw new Error(`round ${n} was not reached`);
  }

  // The key starts the page anew; it lands where `rounds` rounds have begun.
  async function landAfter(key) {
    const was = o.page.url();
    const gone = o.page.waitForURL((u) => u.href !== was && u.searchParams.has('at'), { timeout: 10000, waitUntil: 'commit' });
    await o.page.keyboard.press(key);
    await o.context.clock.runFor(STEP_MS);  // the game reads the key
    await gone;
    const landedYet = () => o.page.evaluate(() => !!document.body && document.body.hasAttribute('data-playback-landed'))
      .catch(() => false);  // the new page may not be there yet
    for (let spent = 0; spent < 20 * STEP_MS && !(await landedYet()); spent += 50)
      await o.context.clock.runFor(50);
    return { state: await attr(o.page, 'data-playback-landed'), at: position(await attr(o.page, 'data-playback-position')) };
  }

  it('PageUp lands at the round before, on the state playing there had, at the speed set', async () => {
    const at = await playToRound(3);
    const a = trail(await sk.readCanvas(o.page));
    assert.ok(a > 20, `trails were drawn (${a} pixels)`);
    const start = await attr(o.page, 'data-playback-round-0');
    const earlier = await attr(o.page, 'data-playback-round-2');
    assert.match(start || '', /^[0-9a-f]{16}$/);
    assert.match(earlier || '', /^[0-9a-f]{16}$/);
    assert.notEqual(start, earlier, 'the game moved on between them');
    await press(o, 'NumpadAdd');
    const landed = await landAfter('PageUp');
    assert.equal(landed.state, earlier, 'the state where round 2 began');
    assert.ok(landed.at && landed.at.round === 2 && landed.at.seconds < at.seconds, JSON.stringify(landed.at));
    assert.equal(landed.at.speed, '2x');
    await o.context.clock.runFor(2000);
    assert.ok(position(await attr(o.page, 'data-playback-position')).seconds > landed.at.seconds, 'it plays on from there');
    // Home: the first wait of all, as the first playing had it.
    const home = await landAfter('Home');
    assert.equal(home.state, start, 'the state at the start');
  });
});
