// The web build in Debian's chromium, headless, as a phone shows it: a 540x960 touch viewport.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {
  WEB_DIR, VIEWPORT, systemChromium, chromiumArgs, freshProfile, serve, widgetArea, levelOneBalls,
  level, worldToCanvas, canvasToViewport, share,
} from './support.js';

const SHOTS = process.env.TUMBRIX_WEB_SHOTS || path.join(WEB_DIR, '..', 'web-shots');
// Software WebGL on a busy two-core machine is slow; these bound each wait, not the test's pace.
const LOAD_SECONDS = 120;
const PLAY_SECONDS = 90;

let server;
let browser;
let page;

async function report() {
  return page.evaluate(() => (Module.tumbrixReport ? Module.tumbrixReport() : null));
}

async function waitForState(state, seconds) {
  // Until the runtime is up the report cannot be read; that is not a failure, only not yet.
  await page.waitForFunction((s) => {
    try {
      return Boolean(Module._tumbrix_report && Module.tumbrixReport().inState[s]);
    } catch {
      return false;
    }
  }, { timeout: seconds * 1000, polling: 100 }, state);
}

async function shot(name) {
  const bytes = await page.screenshot({ type: 'png' });
  writeFileSync(path.join(SHOTS, name), bytes);
  return bytes;
}

function checkRegions(bytes, shotName, expectations) {
  for (const [what, area, colour, atLeast, atMost = 1] of expectations) {
    const found = share(bytes, area, colour);
    assert.ok(found >= atLeast && found <= atMost,
      `${shotName}: ${what} has ${(100 * found).toFixed(1)} % ${colour}, expected ${100 * atLeast} to ${100 * atMost} %`);
  }
}

async function openPage() {
  await page.goto(server.url, { waitUntil: 'load' });
  await waitForState('home', LOAD_SECONDS);
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await serve(WEB_DIR);
  browser = await puppeteer.launch({
    executablePath: systemChromium(), headless: true, args: chromiumArgs(), userDataDir: freshProfile(),
  });
  page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') process.stderr.write(`page: ${message.text()}\n`);
  });
  await page.setViewport({ ...VIEWPORT, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('a touch starts level 1, touches on its pin win it, and a reload keeps level 2 and the coins', async () => {
  await openPage();
  const g = (widget) => widgetArea('Game', `Canvas/${widget}`);
  const start = await report();
  assert.equal(start.storedLevel, 1, 'a fresh browser starts at level 1');
  checkRegions(await shot('home.png'), 'home.png', [
    ['settings button', g('UIHome/TopLeft/settingsbtn'), 'blue', 0.3],
    ['store button', g('UIHome/TopRight/appstarsbtn'), 'blue', 0.3],
    ['logo', g('UIHome/logo'), 'vivid', 0.08],
    ['level behind', levelOneBalls(), 'vivid', 0.5],
  ]);

  await page.touchscreen.tap(VIEWPORT.width / 2, VIEWPORT.height * 0.6);
  await waitForState('gaming', PLAY_SECONDS);
  checkRegions(await shot('level1.png'), 'level1.png', [
    ['balls on the pin', levelOneBalls(), 'vivid', 0.5],
    ['home button', g('UIGaming/TopLeft/backbtn'), 'blue', 0.3],
    ['restart button', g('UIGaming/TopRight/resetbtn'), 'blue', 0.3],
  ]);

  // The stored solution's taps, each on its pin's middle where the player's thumb goes.
  const levelOne = level(1);
  const began = Date.now();
  for (const step of levelOne.solution) {
    const pin = levelOne.pins.find((p) => p.name === step.tap);
    const wait = step.at * 1000 - (Date.now() - began);
    if (wait > 0) await new Promise((done) => setTimeout(done, wait));
    const middle = worldToCanvas((pin.from[0] + pin.to[0]) / 2, (pin.from[1] + pin.to[1]) / 2);
    const point = canvasToViewport(middle);
    await page.touchscreen.tap(point.x, point.y);
  }
  await waitForState('result', PLAY_SECONDS);
  checkRegions(await shot('win.png'), 'win.png', [
    ['happy emoji', g('UIGameResult/expression/emojis'), 'gold', 0.2],
    ['coin', g('UIGameResult/Win/coin'), 'gold', 0.25],
    ['video button', g('UIGameResult/Win/adbtn'), 'green', 0.4],
  ]);
  const won = await report();
  assert.equal(won.levelsWon, 1);
  assert.equal(won.storedLevel, 2);

  // A touch on the result's background, clear of its buttons, collects the coins and goes on.
  const clear = canvasToViewport({ x: 540, y: 380 });
  await page.touchscreen.tap(clear.x, clear.y);
  await waitForState('gaming', PLAY_SECONDS);
  const next = await report();
  assert.equal(next.levelShowing, 2);
  assert.ok(next.coins >= start.coins + 10 && next.coins <= start.coins + 20,
    `a win credits 10 to 20 coins (${start.coins} -> ${next.coins})`);

  await page.reload({ waitUntil: 'load' });
  await waitForState('home', LOAD_SECONDS);
  const reloaded = await report();
  assert.equal(reloaded.storedLevel, 2, 'the stored level survives the reload');
  assert.equal(reloaded.coins, next.coins, 'the coins survive the reload');
});
