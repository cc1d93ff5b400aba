// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker in the page, heard where the page's audio graph meets its output: a crash
// at the fastest speed plays the crash tone, checked with the window's own measures
// (crash_tone_check.py over tests/e2e/audio_analysis.py). The recorder comes in through
// an init script (audio_tap.js); the page has no hook for it.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as sk from './support.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);

// The crash message stands alone: the arena's walls are gone and text in a player's
// colour stands on its line (text size 1 at y 232).
async function crashMessageShown(page) {
  if (await sk.textScreenShown(page)) return false;
  const c = await sk.readCanvas(page);
  const line = (colour) => sk.colourCount(c, colour, 200, 228, 440, 244);
  return sk.colourCount(c, 15) === 0 && (line(2) > 60 || line(3) > 60);
}

describe('the crash tone from the page\'s audio output', () => {
  let server, browser, page;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    ({ page } = await sk.openPage(browser, { init: [{ path: path.join(here, 'audio_tap.js') }] }));
    await page.goto(server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('a crash at the fastest speed: the fall from 400 Hz, the 300 Hz blip, the silent tail', async () => {
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    // The first key lets the page start its sound. Speed 3 to 5: 1 ms ticks.
    await sk.menuKeys(page, ['4', '4', 'Space']);
    await sk.waitFor(() => crashMessageShown(page), 10000, 'the crash message');
    // The tone ended before the message came; its silence goes on for the message's 1500 ms.
    await page.waitForTimeout(400);
    const tap = await page.evaluate(() => {
      const t = window.__skTap;
      let n = 0;
      for (const c of t.chunks) n += c.length;
      const all = new Float32Array(n);
      let at = 0;
      for (const c of t.chunks) { all.set(c, at); at += c.length; }
      const bytes = new Uint8Array(all.buffer);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return { rate: t.rate, data: btoa(s) };
    });
    assert.equal(tap.rate, 48000, 'the page renders at 48000 Hz');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sk-web-sound-'));
    const capture = path.join(dir, 'capture.raw');
    try {
      fs.writeFileSync(capture, Buffer.from(tap.data, 'base64'));
      let out;
      try {
        out = execFileSync('python3', [path.join(here, 'crash_tone_check.py'), capture], { encoding: 'utf8' });
      } catch (e) {
        if (process.env.SK_WEB_KEEP_AUDIO) fs.copyFileSync(capture, process.env.SK_WEB_KEEP_AUDIO);
        assert.fail(`the crash tone is not as it should be:\n${e.stdout}${e.stderr}`);
      }
      console.log(out.trimEnd());
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('the sound notice', () => {
  let server, browser;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const notice = (page) => page.locator('#sk-notice').textContent();

  it('says how to start the sound until it runs, then goes', async () => {
    const { page } = await sk.openPage(browser);
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    assert.match(await notice(page), /Zvuk se spusti prvni klavesou nebo klepnutim/);
    assert.ok(await page.locator('#sk-notice').isVisible());
    await page.keyboard.press('Shift');
    await sk.waitFor(async () => (await notice(page)) === '', 3000, 'the notice to go');
    assert.equal(await page.evaluate(() => SkPage.audioOrigin() >= 0), true, 'the sound runs');
    await page.close();
  });

  it('says so when the browser keeps the sound from starting', async () => {
    const held = () => {
      Object.defineProperty(BaseAudioContext.prototype, 'state', { configurable: true, get: () => 'suspended' });
      AudioContext.prototype.resume = () => Promise.resolve();
    };
    const { page } = await sk.openPage(browser, { init: [held] });
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    await page.mouse.click(100, 100);
    await sk.waitFor(async () => /Prohlizec zvuk nespustil/.test(await notice(page)), 3000, 'the notice that sound is held');
    // The game plays on, silent.
    await page.keyboard.press('Space');
    await sk.waitFor(async () => !(await sk.menuShown(page)), 3000, 'a match');
    await page.close();
  });
});
