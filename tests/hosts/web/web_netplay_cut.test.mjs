// SPDX-License-Identifier: GPL-2.0-or-later
// A page whose connection is cut comes back: the host page reaches sk-server through a
// TCP relay of the test's own, which cuts every connection it carries once both pages
// are in the menu. The page says it waits for the server, connects again with the
// room's token, sends what the server did not get, and the two pages then play a whole
// match equal at every crash, as if nothing had happened.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import netSockets from 'node:net';
import * as sk from './support.mjs';
import * as net from './netplay.mjs';

const serverPath = process.env.SK_SERVER || `${sk.root}/build/test/sk-server`;

// 127.0.0.1:port -> the server, every byte as it is; cut() ends all it carries now.
function relay(to) {
  const open = new Set();
  const server = netSockets.createServer((a) => {
    const b = netSockets.connect(to, '127.0.0.1');
    a.setNoDelay(true);
    b.setNoDelay(true);
    open.add(a);
    open.add(b);
    a.pipe(b);
    b.pipe(a);
    const end = () => { a.destroy(); b.destroy(); open.delete(a); open.delete(b); };
    a.on('error', end).on('close', end);
    b.on('error', end).on('close', end);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    port: server.address().port,
    cut: () => { const n = open.size; for (const s of [...open]) s.destroy(); return n; },
    close: () => new Promise((r) => { for (const s of open) s.destroy(); server.close(r); }),
  })));
}

describe('a cut connection of the page', () => {
  let server, through, browser, host, guest;
  before(async () => {
    server = await net.pageServer(serverPath);
    through = await relay(server.port);
    browser = await sk.browser();
    host = await net.pageSide(browser, { port: through.port }, '?host=cut-room', 'host');
    assert.equal(await host.code(), 'cut-room');
    guest = await net.pageSide(browser, server, '?join=CUT-ROOM', 'guest');
  });
  after(async () => {
    await browser?.close();
    await through?.close();
    assert.equal(await server?.close(), 0, "sk-server's exit code");
  });

  it('comes back within the 10 s and plays on in step', async () => {
    for (const p of [host, guest]) await net.waitScreen(p, net.menuStripes, 20000, 'the menu');
    assert.ok(through.cut() >= 2, 'the relay carried nothing to cut');
    await sk.waitFor(async () => /connected to the server again/.test(await host.page.getAttribute('body', 'data-net-said')),
      10000, 'the host page coming back');
    await sk.waitFor(async () => !/waiting|alone/.test(await host.title()), 5000, "the host's title back to play");
    assert.doesNotMatch(await guest.title(), /alone/);
    // Every connection names its room, for a proxy in front of several servers: the
    // host's first (a room it names) and the one that came back.
    assert.ok(host.sockets.length >= 2, `the host page opened ${host.sockets.length} connections`);
    for (const url of host.sockets) assert.equal(url, `ws://127.0.0.1:${through.port}/play?room=cut-room`);
    assert.deepEqual(guest.sockets, [`ws://127.0.0.1:${server.port}/play?room=CUT-ROOM`]);
    const { score, compared } = await net.playMatch(host, guest);
    assert.ok(compared >= 2, `only ${compared} crashes compared standing still with both turned`);
    console.log(`  after the cut: ${compared} crashes compared, scores ${JSON.stringify(score)}`);
  });
});
