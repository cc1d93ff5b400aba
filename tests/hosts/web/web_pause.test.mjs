// SPDX-License-Identifier: GPL-2.0-or-later
// The pause in the page: the Pause key, the pause button and a hidden page each freeze
// the trails where they stand; the next key goes on and is swallowed (an Escape that
// ends a pause does not leave the match); the page says why the game stands.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as sk from './support.mjs';

const DEMO_LABEL = [280, 400, 350, 414];
const trail = async (page) => { const c = await sk.readCanvas(page); return sk.colourCount(c, 2) + sk.colourCount(c, 3); };
const demoShown = async (page) => sk.colourCount(await sk.readCanvas(page), 14, ...DEMO_LABEL) > 20;

// The page as hidden (or shown again), as the browser tells it when the tab changes.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

describe('the pause in the page', () => {
  let server, browser, page;
  before(async () => {
    server = await sk.serve();
    browser = await sk.browser();
    ({ page } = await sk.openPage(browser));
    await page.goto(server.url);
    await sk.waitFor(() => sk.menuShown(page), 5000, 'the menu');
    // A demonstration with no obstacles at the slowest speed: long rounds.
    await sk.menuKeys(page, ['3', '3', '3', '4', '4', '4', 'Enter', 'Enter', 'Enter', 'Space']);
    await sk.waitFor(() => demoShown(page), 3000, 'the demonstration');
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  // `start` pauses, `resume` ends it; the trails stand still between and grow after.
  async function frozenThenOn(start, resume, text) {
    for (let attempt = 0; ; ++attempt) {
      const before = await trail(page);
      await page.waitForTimeout(300);
      const growing = await trail(page);
      // A round ended (its trails start anew): try again.
      if (growing <= before && attempt < 5) continue;
      assert.ok(growing > before, `play went on before the pause (${before} then ${growing})`);
      break;
    }
    await start();
    await page.waitForTimeout(150);
    const held = await trail(page);
    const shown = page.locator('#sk-pause');
    assert.ok(await shown.isVisible(), 'the page says the game is paused');
    assert.match(await shown.textContent(), text);
    await page.waitForTimeout(1000);
    assert.equal(await trail(page), held, 'the trails stand still in the pause');
    await resume();
    await page.waitForTimeout(400);
    assert.ok(!(await shown.isVisible()), 'the pause notice has gone');
    assert.ok(await demoShown(page), 'the key that ended the pause did not leave the match');
    const after = await trail(page);
    assert.ok(after !== held, `play goes on after the pause (${held} then ${after})`);
  }

  it('the Pause key; Escape ends the pause and is swallowed', async () => {
    await frozenThenOn(() => page.keyboard.press('Pause'), () => page.keyboard.press('Escape'), /^Pauza\. Dalsi klavesa/);
  });

  it('Pause again in a pause is swallowed too; the next key goes on', async () => {
    await frozenThenOn(async () => {
      await page.keyboard.press('Pause');
      await page.waitForTimeout(100);
      await page.keyboard.press('Pause');
    }, () => page.keyboard.press('Escape'), /Pauza/);
  });

  it('the pause button; the next key goes on', async () => {
    await frozenThenOn(() => page.locator('#sk-pause-button').click(), () => page.keyboard.press('Space'), /Pauza/);
  });

  it('a hidden page pauses itself, and stays paused when shown again until a key', async () => {
    await frozenThenOn(async () => {
      await setHidden(page, true);
      await page.waitForTimeout(300);
      await setHidden(page, false);
    }, () => page.keyboard.press('Escape'), /stranka byla skryta/);
  });
});
