// SPDX-License-Identifier: GPL-2.0-or-later
// What the web tests share: the build served on 127.0.0.1, Debian's Chromium driven by
// playwright-core, the canvas read back as palette indices, and the headless backend's
// page dumps (sk_page_dump) to compare it with. Everything started here is stopped by
// the returned close functions.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../../..');
export const buildDir = process.env.SK_WEB_BUILD_DIR || path.join(root, 'build/web');
export const pageDump = process.env.SK_PAGE_DUMP || path.join(root, 'build/test/tests/hosts/web/sk_page_dump');

// The EGA/VGA default palette, as the page paints it.
export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

function chromiumPath() {
  if (process.env.SK_CHROMIUM) return process.env.SK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, 'chromium');
    if (dir && fs.existsSync(p)) return p;
  }
  throw new Error('chromium is not on the PATH (Debian package chromium)');
}

// The web build on 127.0.0.1 with a free port: { url, close }.
export async function serve(dir = buildDir) {
  if (!fs.existsSync(path.join(dir, 'index.html'))) throw new Error(`no web build in ${dir} (tools/web.sh --build-only)`);
  const server = spawn('python3', [path.join(root, 'tools/web_serve.py'), dir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  // Whatever way the test ends, the server ends with it.
  const stop = () => { if (server.exitCode === null) server.kill('SIGTERM'); };
  process.on('exit', stop);
  const url = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: server.stdout });
    lines.once('line', resolve);
    server.once('exit', (code) => reject(new Error(`web_serve.py ended with ${code}`)));
  });
  return {
    url,
    // Closing twice is closing once (an ended server has an exit code or its signal).
    close: () => new Promise((resolve) => {
      if (server.exitCode !== null || server.signalCode !== null) return resolve();
      server.once('exit', resolve);
      server.kill('SIGTERM');
    }),
  };
}

// Headless Chromium with a fresh profile, nothing of it reaching the network.
export async function browser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A page that records every request it makes and every error it meets.
export async function openPage(b, { viewport = { width: 800, height: 640 }, init = [] } = {}) {
  const context = await b.newContext({ viewport });
  for (const script of init) await context.addInitScript(script);
  const page = await context.newPage();
  const record = { requests: [], errors: [] };
  page.on('request', (r) => record.requests.push(r.url()));
  page.on('pageerror', (e) => record.errors.push(String(e)));
  return { context, page, record };
}

// The canvas read back: { width, height, pixels } with a palette index per pixel
// (255 for a colour that is none of the 16).
export async function readCanvas(page) {
  const r = await page.evaluate((palette) => {
    const c = document.getElementById('sk-canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const index = new Map(palette.map((rgb, i) => [rgb, i]));
    const out = new Uint8Array(c.width * c.height);
    for (let i = 0, p = 0; i < out.length; ++i, p += 4) {
      const rgb = (d[p] << 16) | (d[p + 1] << 8) | d[p + 2];
      out[i] = index.has(rgb) ? index.get(rgb) : 255;
    }
    let s = '';
    for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(s) };
  }, PALETTE);
  return { width: r.width, height: r.height, pixels: Buffer.from(r.data, 'base64') };
}

export function readPgm(file) {
  const b = fs.readFileSync(file);
  const header = b.subarray(0, 32).toString('latin1').match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!header) throw new Error(`${file} is no PGM`);
  const [all, w, h] = header;
  return { width: +w, height: +h, pixels: b.subarray(all.length) };
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'sk-web-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

// The headless backend's run for `keys` ([ms, name]) with the clock at `clock` seconds:
// { pauses: [[start, length]], end }, and the screens at `shots` ([ms]) or at the end.
export function dump({ clock, keys = [], shots = [], endShot = false, pauses = null, until = null, rows = 480, language = null }) {
  const args = ['--clock', String(clock), '--rows', String(rows)];
  if (language) args.push('--language', language);
  for (const [ms, name] of keys) args.push('--key', `${ms}:${name}`);
  const files = shots.map((ms, i) => {
    const f = path.join(tmp, `shot-${process.pid}-${Date.now()}-${i}.pgm`);
    args.push('--shot', `${ms}:${f}`);
    return f;
  });
  const endFile = path.join(tmp, `end-${process.pid}-${Date.now()}.pgm`);
  if (endShot) args.push('--end-shot', endFile);
  if (pauses !== null) args.push('--pauses', String(pauses));
  if (until !== null) args.push('--until', String(until));
  const out = execFileSync(pageDump, args, { encoding: 'utf8' });
  const result = { pauses: [], end: null, shots: files.map(readPgm), endShot: endShot ? readPgm(endFile) : null };
  for (const line of out.split('\n')) {
    const m = line.match(/^pause (\d+) (\d+)$/);
    if (m) result.pauses.push([+m[1], +m[2]]);
    const e = line.match(/^end (\d+)$/);
    if (e) result.end = +e[1];
  }
  return result;
}

// Where two screens differ: null when equal, else a short account. `ignore(x, y)` skips
// pixels that may differ (a blinking cursor).
export function difference(got, want, ignore = () => false) {
  if (got.width !== want.width || got.height !== want.height)
    return `size ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
  let n = 0, x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  const samples = [];
  for (let y = 0; y < got.height; ++y) {
    for (let x = 0; x < got.width; ++x) {
      const i = y * got.width + x;
      if (got.pixels[i] === want.pixels[i] || ignore(x, y)) continue;
      ++n;
      x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
      if (samples.length < 5) samples.push(`(${x},${y}) ${got.pixels[i]} not ${want.pixels[i]}`);
    }
  }
  return n === 0 ? null : `${n} pixels differ in x ${x0}..${x1}, y ${y0}..${y1}: ${samples.join(', ')}`;
}

// How many pixels of each colour a screen holds in a rectangle.
export function colourCount(screen, colour, x0 = 0, y0 = 0, x1 = screen.width - 1, y1 = screen.height - 1) {
  let n = 0;
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) if (screen.pixels[y * screen.width + x] === colour) ++n;
  return n;
}

// Polls `fn` (async) until it gives something true, or fails after `ms`.
export async function waitFor(fn, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Menu keys typed as a player types them: each once the last has changed the screen.
// The menu drops keys typed during its beep, and on a busy machine the page's thread can
// stand still longer than any fixed gap between two keys.
export async function menuKeys(page, keys, ms = 10000) {
  for (const key of keys) {
    const before = await readCanvas(page);
    await page.keyboard.press(key);
    await waitFor(async () => difference(await readCanvas(page), before) !== null, ms, `the menu taking ${key}`);
  }
}

// The program's text screen is up (graphics closed): the canvas is 640 x 400.
export const textScreenShown = async (page) => (await page.evaluate(() => document.getElementById('sk-canvas').height)) === 400;

// The menu is up: its blue lines (colour 9) and its magenta texts (13). The title's
// passes draw one colour at a time, never both.
export async function menuShown(page) {
  if (await textScreenShown(page)) return false;
  const c = await readCanvas(page);
  return colourCount(c, 13) > 100 && colourCount(c, 9) > 100;
}

// The players' trail colours.
export const GREEN = 2, BLUE = 3;

// Where a player's trail grows: the mean of the pixels new in its colour.
function grown(a, b, colour) {
  let n = 0, x = 0, y = 0;
  for (let i = 0; i < b.pixels.length; ++i) {
    if (b.pixels[i] !== colour || a.pixels[i] === colour) continue;
    ++n; x += i % b.width; y += Math.floor(i / b.width);
  }
  return n ? { n, x: x / n, y: y / n } : null;
}

// Which way a player goes: 'across' or 'along' (down the screen), from two spans of growth.
// A crash message (1.5 s) may come between: it is waited out.
export async function way(page, colour) {
  for (let attempt = 0; attempt < 10; ++attempt) {
    const a = await readCanvas(page);
    await page.waitForTimeout(250);
    const b = await readCanvas(page);
    await page.waitForTimeout(250);
    const c = await readCanvas(page);
    const g1 = grown(a, b, colour), g2 = grown(b, c, colour);
    // A new round between (its trails start anew) shows as a jump: look again.
    if (!g1 || !g2 || Math.hypot(g2.x - g1.x, g2.y - g1.y) > 40) continue;
    const dx = g2.x - g1.x, dy = g2.y - g1.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < 2) continue;
    return { way: Math.abs(dx) > Math.abs(dy) ? 'across' : 'along', dx, dy, x: g2.x, y: g2.y };
  }
  throw new Error(`player ${colour} could not be followed`);
}


// Which way `colour` goes before and after `act(way)`, both in one round (a round that
// ended between, its trail gone, is tried again).
export async function around(page, colour, act) {
  const trail = async () => colourCount(await readCanvas(page), colour);
  for (let attempt = 0; ; ++attempt) {
    const before = await way(page, colour);
    const grown = await trail();
    await act(before);
    const after = await way(page, colour);
    // A new round: the trail shrank, or the head is elsewhere.
    const moved = Math.hypot(after.x - before.x, after.y - before.y);
    if (((await trail()) < grown || moved > 100) && attempt < 3) continue;
    return [before, after];
  }
}

// `turn(way)` turns `colour` at a right angle: it does.
export async function turned(page, colour, turn) {
  const [before, after] = await around(page, colour, turn);
  if (after.way === before.way) throw new Error(`player ${colour} did not turn (${JSON.stringify(before)} then ${JSON.stringify(after)})`);
}

// A folder in `tmp` with the web build and `files` ({ name: bytes }) beside it, as a
// player would put recordings next to the page.
export function folderWith(tmp, files) {
  const dir = fs.mkdtempSync(path.join(tmp, 'site-'));
  for (const f of fs.readdirSync(buildDir)) {
    const from = path.join(buildDir, f);
    if (fs.statSync(from).isFile()) fs.symlinkSync(from, path.join(dir, f));
  }
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  return dir;
}
