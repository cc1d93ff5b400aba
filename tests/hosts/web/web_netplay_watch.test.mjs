// SPDX-License-Identifier: GPL-2.0-or-later
// A third page joining a room whose two players are playing watches: it plays the
// room's log from the start with no waits until it has caught up, then follows at the
// players' pace. Its screen equals theirs at a crash, its keys steer nothing, its Escape
// ends its own watching only.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';
import * as net from './netplay.mjs';

const serverPath = process.env.SK_SERVER || `${sk.root}/build/test/sk-server`;

describe('a page watching a room', () => {
  let server, browser, host, guest, watcher, code;
  before(async () => {
    server = await net.pageServer(serverPath);
    browser = await sk.browser();
    host = await net.pageSide(browser, server, '?host', 'host');
    code = await host.code();
    guest = await net.pageSide(browser, server, `?join=${code}`, 'guest');
  });
  after(async () => {
    await browser?.close();
    assert.equal(await server?.close(), 0, "sk-server's exit code");
  });

  it('catches up with a match under way and shows what the players see', async () => {
    for (const p of [host, guest]) await net.waitScreen(p, net.menuStripes, 20000, 'the menu');
    await guest.key('space');
    for (const p of [host, guest])
      await net.waitScreen(p, (s) => net.trail(s, 2).length > 20 && net.trail(s, 3).length > 20, 15000, 'a round');
    await host.key('up');
    await new Promise((r) => setTimeout(r, 1500));
    watcher = await net.pageSide(browser, server, `?join=${code}`, 'watcher');
    assert.match(await watcher.page.textContent('#sk-net-code').catch(() => ''), /divak/);
    await sk.waitFor(async () => /caught up/.test(await watcher.page.getAttribute('body', 'data-net-said') || ''),
      30000, 'the watcher catching up');
    assert.match(await watcher.title(), new RegExp(`room ${code}, watching`));
    // The three show the same picture of a round (at the latest while a crash stands).
    const equal = await net.equalScreens([host, guest, watcher], 60000);
    assert.ok(equal, 'the watcher never showed what the players show');
  });

  it("ignores the watcher's keys and ends only its watching on Escape", async () => {
    await watcher.key('pause');
    await watcher.key('q');
    await watcher.page.keyboard.press('ArrowUp');
    await watcher.key('escape');
    await sk.waitFor(() => watcher.page.getAttribute('body', 'data-exit-code'), 10000, 'the watcher ending');
    assert.equal(await watcher.page.getAttribute('body', 'data-exit-code'), '0');
    assert.doesNotMatch(await host.title(), /alone|waiting/);
    // The players play on: their pictures change.
    const before = await host.shot();
    await sk.waitFor(async () => sk.difference(await host.shot(), before) !== null, 5000, 'the players going on');
    assert.equal(await host.page.isVisible('#sk-pause'), false, "the watcher's Pause paused the players");
  });
});
