// SPDX-License-Identifier: GPL-2.0-or-later
// Two pages in one room of sk-server, which serves the page too (--page): ?host shows
// the room's code and the link on the bar and in the title, ?join=CODE joins it; the
// menu takes keys from either page; a whole match of two humans, each page's keys
// steering its own colour, both pages equal to the pixel at every crash; a Pause on one
// page stops both; the page asks nothing of any other host.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';
import * as net from './netplay.mjs';

const serverPath = process.env.SK_SERVER || `${sk.root}/build/test/sk-server`;

describe('two pages in one room', () => {
  let server, browser, host, guest, code;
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

  it('shows the room on the bar and in the title, never on the picture', async () => {
    assert.match(code, /^[A-Z]{6}$/);
    const link = await host.page.getAttribute('#sk-net-link', 'href');
    assert.equal(link, `http://127.0.0.1:${server.port}/?join=${code}`);
    for (const p of [host, guest]) await net.waitScreen(p, net.menuStripes, 20000, 'the menu');
    assert.match(await host.title(), new RegExp(`^STEZKOVKA\\+ - room ${code}, green, \\d+ ms$`));
    assert.match(await guest.title(), new RegExp(`^STEZKOVKA\\+ - room ${code}, blue, \\d+ ms$`));
    assert.match(await guest.page.textContent('#sk-bar'), new RegExp(`Mistnost ${code}`));
    // The guest has no link to give: it is the one who came.
    assert.equal(await guest.page.isVisible('#sk-net-link'), false);
    // The picture is the game's alone: both menus alike, as the page plays them alone.
    const [a, b] = await Promise.all([host.shot(), guest.shot()]);
    assert.equal(sk.difference(a, b), null);
  });

  it('takes the menu keys from either page', async () => {
    const before = await host.shot();
    // The speed row, one step a key, by turns from each page: round to the start. Each
    // step must reach both pages and leave them alike; a busy machine may take a while.
    let last = before;
    for (const [i, p] of [guest, host, guest, host, guest].entries()) {
      await p.key('four');
      last = await sk.waitFor(async () => {
        const [a, b] = await Promise.all([host.shot(), guest.shot()]);
        return sk.difference(a, last) !== null && sk.difference(a, b) === null && a;
      }, 10000, `key ${i + 1} (from the ${p.name}) changing both menus alike`);
    }
    assert.equal(sk.difference(last, before), null, 'five steps did not come round');
  });

  it('plays a whole match, both pages equal at every crash', async () => {
    const { score, compared } = await net.playMatch(host, guest);
    assert.ok(compared >= 2, `only ${compared} crashes compared standing still with both turned`);
    assert.ok(Math.max(...Object.values(score)) === 5, JSON.stringify(score));
    console.log(`  ${compared} crashes compared, scores ${JSON.stringify(score)}`);
  });

  it('pauses both pages from either', async () => {
    await host.key('enter');
    for (const p of [host, guest]) await net.waitScreen(p, net.menuStripes, 10000, 'the menu again');
    await guest.key('space');
    for (const p of [host, guest])
      await net.waitScreen(p, (s) => net.trail(s, 2).length > 20 && net.trail(s, 3).length > 20, 15000, 'a round');
    await host.key('pause');
    await new Promise((r) => setTimeout(r, 600));  // the other side stops within the input delay
    const [a1, b1] = await Promise.all([host.shot(), guest.shot()]);
    await new Promise((r) => setTimeout(r, 1000));
    const [a2, b2] = await Promise.all([host.shot(), guest.shot()]);
    assert.equal(sk.difference(a1, a2), null, "the host's trails grew in the pause");
    assert.equal(sk.difference(b1, b2), null, "the guest's trails grew in the pause");
    // The other side stops where it next needs this side's promise: up to the input
    // delay further on, so the two may stand a tick apart (and go on alike).
    assert.equal(await guest.page.isVisible('#sk-pause'), true, 'the guest does not say it is paused');
    // A key of the other page goes on, on both.
    await guest.key('n');
    for (const p of [host, guest])
      await sk.waitFor(async () => sk.difference(await p.shot(), a2) !== null, 5000, `the ${p.name} going on`);
  });

  it('asks nothing of any other host', () => {
    for (const p of [host, guest]) {
      const others = p.record.requests.filter((u) => !u.startsWith(`http://127.0.0.1:${server.port}/`) &&
        !u.startsWith(`ws://127.0.0.1:${server.port}/`));
      assert.deepEqual(others, []);
      assert.deepEqual(p.record.errors, []);
    }
  });
});
