// SPDX-License-Identifier: GPL-2.0-or-later
// What the network-play tests of the page share: sk-server serving the page (--page),
// a page opened as ?host or ?join=CODE, the window's program on Xvfb through
// native_side.py, and one whole match of two humans played from both sides, their
// screens compared at every crash. A side is { name, shot(), key(what) } where `what`
// is one of the KEYS below and shot() gives the 640 x 480 page as palette indices.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { buildDir, root, openPage, readCanvas, waitFor, difference } from './support.mjs';

// The medium arena (the default) at 640 x 480: walls centred on these.
const LEFT = 96, TOP = 100, RIGHT = 534, BOTTOM = 280;
const GREEN = 2, BLUE = 3, WHITE = 15;
// The crash message's row.
const MESSAGE_Y0 = 232, MESSAGE_Y1 = 240;
const WINNING_SCORE = 5, MOST_ROUNDS = 2 * WINNING_SCORE - 1;

// sk-server on a free port of 127.0.0.1, serving the web build: { port, address, close }.
export async function pageServer(serverPath, dir = buildDir) {
  const server = spawn(serverPath, ['--listen', '127.0.0.1:0', '--page', dir], { stdio: ['ignore', 'pipe', 'inherit'] });
  const stop = () => { if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM'); };
  process.on('exit', stop);
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', (code) => reject(new Error(`sk-server ended with ${code}`)));
  });
  const address = line.split(' ').pop();
  return {
    address,
    port: +address.split(':').pop(),
    close: () => new Promise((resolve) => {
      if (server.exitCode !== null || server.signalCode !== null) return resolve(server.exitCode);
      server.once('exit', (code) => resolve(code));
      server.kill('SIGTERM');
    }),
  };
}

const PAGE_KEYS = { up: 'ArrowUp', q: 'q', space: 'Space', enter: 'Enter', escape: 'Escape', a: 'a', n: 'n', pause: 'Pause', four: '4' };

// The recordings the page keeps (in the browser's storage), newest last: their bytes.
export async function pageRecordings(page) {
  const kept = await page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('stezkovka', 1);
    r.onsuccess = () => {
      const q = r.result.transaction('recordings').objectStore('recordings').getAll();
      q.onsuccess = () => { resolve(q.result.map((e) => btoa(String.fromCharCode(...e.bytes)))); r.result.close(); };
      q.onerror = () => reject(q.error);
    };
    r.onerror = () => reject(r.error);
  }));
  return kept.map((b) => Buffer.from(b, 'base64'));
}

// A page of the game in room play: `query` is '?host', '?host=NAME' or '?join=CODE'.
export async function pageSide(b, server, query, name) {
  const p = await openPage(b);
  p.page.on('console', (m) => { if (m.text().startsWith('sk: ')) console.log(`  ${name}: ${m.text()}`); });
  const sockets = [];
  p.page.on('websocket', (ws) => sockets.push(ws.url()));
  await p.page.goto(`http://127.0.0.1:${server.port}/${query}`);
  return {
    name,
    page: p.page,
    record: p.record,
    sockets,
    shot: () => readCanvas(p.page),
    key: (what) => p.page.keyboard.press(PAGE_KEYS[what]),
    title: () => p.page.title(),
    code: () => waitFor(async () => {
      const t = await p.page.textContent('#sk-net-code').catch(() => '');
      return t && t.replace(/^Mistnost /, '');
    }, 10000, `${name}'s room code`),
    close: () => p.context.close(),
  };
}

const NATIVE_KEYS = { up: 'Up', q: 'q', space: 'space', enter: 'Return', escape: 'Escape', a: 'a', n: 'n', pause: 'Pause', four: '4' };

// The window's program on an Xvfb display of its own, hosting or joining `room`.
export async function nativeSide(skPath, server, role, room, name, recording = null) {
  const bridge = spawn('/usr/bin/python3', [path.join(root, 'tests/hosts/web/native_side.py'), skPath, server.address, role, room,
    ...(recording ? [recording] : [])],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  process.on('exit', () => { if (bridge.exitCode === null) bridge.kill('SIGKILL'); });
  const lines = readline.createInterface({ input: bridge.stdout });
  const waiting = [];
  lines.on('line', (l) => { const w = waiting.shift(); if (w) w(l); });
  bridge.once('exit', (code) => { for (const w of waiting.splice(0)) w(`error native side ended with ${code}`); });
  const ask = (command) => new Promise((resolve, reject) => {
    waiting.push((l) => (l.startsWith('error ') ? reject(new Error(`${name}: ${l.slice(6)}`)) : resolve(l)));
    bridge.stdin.write(command + '\n');
  });
  await ask('ready');
  return {
    name,
    shot: async () => {
      const b = Buffer.from(await ask('shot'), 'base64');
      return { width: 640, height: 480, pixels: b };
    },
    key: (what) => ask('key ' + NATIVE_KEYS[what]),
    title: () => ask('title'),
    count: () => ask('count'),
    kill: () => ask('kill'),
    terminal: async () => Buffer.from(await ask('terminal'), 'base64').toString('utf8'),
    exitCode: async () => +(await ask('wait')),
    close: async () => { try { await ask('quit'); } catch (e) { /* ended already */ } },
  };
}

const at = (s, x, y) => s.pixels[y * s.width + x];

export function menuStripes(s) {
  for (let x = 0; x < 640; ++x) if (at(s, x, 48) === 9 || at(s, x, 48) === 15) return true;
  return false;
}

export function arenaDrawn(s) {
  return at(s, LEFT + 20, TOP) === WHITE && at(s, LEFT, TOP + 20) === WHITE;
}

// The pixels of one colour inside the arena.
export function trail(s, colour) {
  const found = [];
  for (let y = TOP + 2; y < BOTTOM - 1; ++y)
    for (let x = LEFT + 2; x <= RIGHT - 2; ++x) if (at(s, x, y) === colour) found.push([x, y]);
  return found;
}

// A trail that left its start row: more than one row and more than one column.
export function turned(pixels) {
  return new Set(pixels.map((p) => p[1])).size > 1 && new Set(pixels.map((p) => p[0])).size > 1;
}

// The crash message: the arena cleared away, its row holds green or cyan letters.
export function messageShown(s) {
  if (arenaDrawn(s)) return false;
  let letters = 0;
  for (let y = MESSAGE_Y0; y < MESSAGE_Y1; ++y)
    for (let x = 234; x <= 420; ++x) if (at(s, x, y) === GREEN || at(s, x, y) === BLUE) ++letters;
  return letters > 40;
}

function crashedColour(s) {
  let g = 0, b = 0;
  for (let y = MESSAGE_Y0; y < MESSAGE_Y1; ++y)
    for (let x = 234; x <= 420; ++x) {
      if (at(s, x, y) === GREEN) ++g;
      if (at(s, x, y) === BLUE) ++b;
    }
  return g >= b ? GREEN : BLUE;
}

export async function waitScreen(side, predicate, ms, what) {
  return waitFor(async () => { const s = await side.shot(); return predicate(s) ? s : null; }, ms, `${what} on the ${side.name}'s screen`);
}

const same = (a, b) => difference(a, b) === null;
const shots = (a, b) => Promise.all([a.shot(), b.shot()]);

// Both arenas standing still after a crash (the crash tone's 400 ms): two readings in
// a row alike on each screen. null when the crash messages came first.
// Reading a page's canvas holds its game for some milliseconds, so two readings close
// together may find a running game alike: the two are this far apart.
const STILL_MS = 150;
async function stillArenas(host, guest) {
  let previous = null;
  const end = Date.now() + 15000;
  while (Date.now() < end) {
    const [a, b] = await shots(host, guest);
    if (messageShown(a) || messageShown(b)) return null;
    if (previous && same(a, previous[0]) && same(b, previous[1]) && arenaDrawn(a) && arenaDrawn(b)) return [a, b];
    previous = [a, b];
    await new Promise((r) => setTimeout(r, STILL_MS));
  }
  throw new Error('no crash seen on both screens');
}

// The screens of all `sides` read at one moment and equal, with the arena drawn and
// both trails grown (a crash's stand makes that sure; a moment within a tick, too), or
// null when no such moment came within `ms`. Read at different ticks they differ, which
// proves nothing: they are read again.
export async function equalScreens(sides, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const now = await Promise.all(sides.map((s) => s.shot()));
    if (arenaDrawn(now[0]) && trail(now[0], GREEN).length > 20 && trail(now[0], BLUE).length > 20 &&
        now.every((s) => same(s, now[0]))) return now;
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}

const turnedOrCrashed = (colour) => (s) => messageShown(s) || turned(trail(s, colour));

// One whole match of two humans, started by the guest's Space: every round the host's
// Up turns green (and not blue), the guest's q turns blue, so one of them meets the top
// wall or a trail. At every crash both screens must be equal to the pixel. The scores,
// and how many crashes were compared standing still with both players turned.
export async function playMatch(host, guest) {
  const score = { [GREEN]: 0, [BLUE]: 0 };
  let compared = 0;
  await guest.key('space');
  for (let round = 1; round <= MOST_ROUNDS; ++round) {
    for (const p of [host, guest])
      await waitScreen(p, (s) => trail(s, GREEN).length && trail(s, BLUE).length, 15000, `round ${round}'s trails`);
    await host.key('up');
    for (const p of [host, guest]) {
      const s = await waitScreen(p, turnedOrCrashed(GREEN), 10000, 'green turning');
      if (!messageShown(s) && turned(trail(s, BLUE))) throw new Error(`the host's Up turned blue on the ${p.name}'s screen`);
    }
    await guest.key('q');
    for (const p of [host, guest]) await waitScreen(p, turnedOrCrashed(BLUE), 10000, 'blue turning');
    const still = await stillArenas(host, guest);
    if (still) {
      const d = difference(still[0], still[1]);
      if (d) {
        await new Promise((r) => setTimeout(r, 200));
        const [a, b] = await shots(host, guest);
        throw new Error(`the two screens differ at crash ${round}: ${d}; 200 ms later: ${difference(a, b)}; host moved ${difference(a, still[0])} guest moved ${difference(b, still[1])}`);
      }
      if (turned(trail(still[0], GREEN)) && turned(trail(still[0], BLUE))) ++compared;
    }
    const m = [];
    for (const p of [host, guest]) m.push(await waitScreen(p, messageShown, 10000, 'the crash message'));
    const d = difference(m[0], m[1]);
    if (d || crashedColour(m[0]) !== crashedColour(m[1])) throw new Error(`the crash messages differ at crash ${round}: ${d}`);
    const scorer = crashedColour(m[0]) === GREEN ? BLUE : GREEN;
    if (++score[scorer] === WINNING_SCORE) {
      for (const p of [host, guest])
        await waitScreen(p, (s) => !arenaDrawn(s) && !messageShown(s), 15000, "the winner's screen");
      await new Promise((r) => setTimeout(r, 300));
      const [a, b] = await shots(host, guest);
      if (!same(a, b)) throw new Error(`the winner's screens differ: ${difference(a, b)}`);
      return { score, compared };
    }
  }
  throw new Error(`no winner after ${MOST_ROUNDS} rounds: ${JSON.stringify(score)}`);
}

// After the winner's screen: back to the menu by a key of the host, then Escape from the
// guest and the question's `a` from the host end both programs.
export async function leave(host, guest) {
  await host.key('enter');
  for (const p of [host, guest]) await waitScreen(p, menuStripes, 10000, 'the menu again');
  await guest.key('escape');
  await new Promise((r) => setTimeout(r, 500));
  await host.key('a');
}
