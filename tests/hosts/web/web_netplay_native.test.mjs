// SPDX-License-Identifier: GPL-2.0-or-later
// The page against the window's program (sk on Xvfb, XTEST keys) through sk-server,
// which serves the page too: the page hosting and sk joining, then sk hosting and the
// page joining. Each way a whole match of two humans, each side's keys steering its own
// colour, both screens equal to the pixel at every crash, and both ending through the
// question.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as sk from './support.mjs';
import * as net from './netplay.mjs';

const serverPath = process.env.SK_SERVER || `${sk.root}/build/test/sk-server`;
const skPath = process.env.SK_PROGRAM || `${sk.root}/build/test/sk`;

describe('the page against the window', () => {
  let server, browser;
  before(async () => {
    server = await net.pageServer(serverPath);
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    assert.equal(await server?.close(), 0, "sk-server's exit code");
  });

  const oneWay = async (host, guest, page) => {
    for (const p of [host, guest]) await net.waitScreen(p, net.menuStripes, 20000, 'the menu');
    const { score, compared } = await net.playMatch(host, guest);
    assert.ok(compared >= 2, `only ${compared} crashes compared standing still with both turned`);
    console.log(`  ${compared} crashes compared, scores ${JSON.stringify(score)}`);
    await net.leave(host, guest);
    await sk.waitFor(() => page.page.getAttribute('body', 'data-exit-code'), 10000, 'the page ending');
    assert.equal(await page.page.getAttribute('body', 'data-exit-code'), '0');
  };

  it('the page hosts, the window joins; both recordings are equal', async () => {
    const page = await net.pageSide(browser, server, '?host', 'page');
    const code = await page.code();
    const recording = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'sk-net-page-')), 'window.skr');
    const window = await net.nativeSide(skPath, server, 'join', code, 'window', recording);
    try {
      assert.match(await window.title(), new RegExp(`^STEZKOVKA\\+ - room ${code}, blue, \\d+ ms`));
      await oneWay(page, window, page);
      assert.equal(await window.exitCode(), 0, "the window's exit code");
      // Both sides recorded the one match: the same bytes.
      const kept = await sk.waitFor(async () => { const k = await net.pageRecordings(page.page); return k.length ? k : null; },
        5000, "the page's recording");
      const mine = fs.readFileSync(recording);
      const theirs = kept[kept.length - 1];
      assert.ok(mine.length > 100, `the window's recording is ${mine.length} bytes`);
      let at = 0;
      while (at < mine.length && mine[at] === theirs[at]) ++at;
      assert.ok(mine.equals(theirs), `the recordings differ from byte ${at} (${mine.length} and ${theirs.length} bytes)`);
    } finally {
      await window.close();
      await page.close();
    }
  });

  it('the window killed in a match: the page waits up to 10 s, then plays on alone', async () => {
    const page = await net.pageSide(browser, server, '?host', 'page');
    const code = await page.code();
    const window = await net.nativeSide(skPath, server, 'join', code, 'window');
    try {
      for (const p of [page, window]) await net.waitScreen(p, net.menuStripes, 20000, 'the menu');
      await window.key('space');
      for (const p of [page, window])
        await net.waitScreen(p, (s) => net.trail(s, 2).length > 10 && net.trail(s, 3).length > 10, 15000, 'a round');
      await window.kill();
      const killed = Date.now();
      await sk.waitFor(async () => /waiting for the other player$/.test(await page.title()), 8000, 'the page waiting');
      await sk.waitFor(async () => /, alone$/.test(await page.title()), 20000, 'the page playing alone');
      const waited = (Date.now() - killed) / 1000;
      assert.ok(waited >= 8, `the page gave up waiting after ${waited} s`);
      assert.match(await page.page.getAttribute('body', 'data-net-said'), /playing on alone/);
      // Play goes on from where it stood.
      const before = await page.shot();
      await sk.waitFor(async () => sk.difference(await page.shot(), before) !== null, 5000, 'the page playing on');
    } finally {
      await window.close();
      await page.close();
    }
  });

  it('the window hosts, the page joins', async () => {
    const room = 'page-joins';
    const window = net.nativeSide(skPath, server, 'host', room, 'window');
    // The window's room is there once its program says so; the page joins it then.
    const page = await sk.waitFor(async () => {
      const p = await net.pageSide(browser, server, `?join=${room}`, 'page');
      const said = await sk.waitFor(() => p.page.getAttribute('body', 'data-net-said'), 10000, 'the page joining');
      if (/joined room/.test(said)) return p;
      await p.close();
      return null;
    }, 30000, 'the window\'s room');
    const w = await window;
    try {
      assert.match(await page.title(), /^STEZKOVKA\+ - room page-joins, blue, \d+ ms$/);
      await oneWay(w, page, page);
      assert.equal(await w.exitCode(), 0, "the window's exit code");
    } finally {
      await w.close();
      await page.close();
    }
  });
});
