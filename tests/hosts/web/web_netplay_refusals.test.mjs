// SPDX-License-Identifier: GPL-2.0-or-later
// A network game the page cannot have says why in one line on its bar and ends as the
// window's program does (exit code 3), never hanging: an unknown room, a room name the
// server refuses, no name at all, and a server with no network games
// (the page served by tools/web_serve.py).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';
import * as net from './netplay.mjs';

const serverPath = process.env.SK_SERVER || `${sk.root}/build/test/sk-server`;
const NO_NETWORK_GAME = '3';

async function refused(b, url) {
  const p = await sk.openPage(b);
  await p.page.goto(url);
  await sk.waitFor(() => p.page.getAttribute('body', 'data-exit-code'), 20000, `the page at ${url} ending`);
  const code = await p.page.getAttribute('body', 'data-exit-code');
  const said = await p.page.getAttribute('body', 'data-net-said');
  const again = await p.page.isVisible('#sk-again');
  await p.context.close();
  return { code, said, again };
}

describe('network games the page cannot have', () => {
  let server, plain, browser;
  before(async () => {
    server = await net.pageServer(serverPath);
    plain = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await plain?.close();
    assert.equal(await server?.close(), 0, "sk-server's exit code");
  });

  const cases = [
    ['an unknown room', '?join=NOSUCHROOM', /refused: .*(unknown|no room)/i],
    ['a name the server refuses', '?join=bad!name', /refused/],
    ['no name', '?join=', /refused/],
    ['a host name too short', '?host=abc', /refused/],
  ];
  for (const [what, query, line] of cases) {
    it(`says so for ${what}`, async () => {
      const r = await refused(browser, `http://127.0.0.1:${server.port}/${query}`);
      assert.equal(r.code, NO_NETWORK_GAME);
      assert.match(r.said || '', line);
      assert.equal(r.again, true, 'no new start offered');
    });
  }

  it('says so where the page came from a server without network games', async () => {
    const r = await refused(browser, `${plain.url}?host`);
    assert.equal(r.code, NO_NETWORK_GAME);
    assert.match(r.said || '', /cannot reach the server/);
  });
});
