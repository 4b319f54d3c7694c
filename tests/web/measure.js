// By-hand figures of the web build against the desktop one (not a test): load time to the
// interactive home screen, and the mean frame cost of level 32 while its solution plays.
//   node measure.js [native tumbrix] [native bench_frame]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {
  SOURCE_DIR, WEB_DIR, VIEWPORT, systemChromium, chromiumArgs, freshProfile, serve, level, worldToCanvas,
  canvasToViewport,
} from './support.js';

const NATIVE = process.argv[2] || path.join(SOURCE_DIR, 'build/test/app/tumbrix');
const BENCH = process.argv[3] || path.join(SOURCE_DIR, 'build/test/bench/frame/bench_frame');
const RUNS = 3;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A preferences store at level 32, in the file format the game reads.
function prefsAtLevel(levelNumber) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tumbrix-prefs-'));
  const file = path.join(dir, 'prefs.sqlite3');
  execFileSync('python3', ['-c', `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)")
db.execute("INSERT INTO prefs VALUES ('level', 0, ?)", (int(sys.argv[2]),))
db.commit()`, file, String(levelNumber)]);
  return { dir, bytes: readFileSync(file) };
}

async function openBrowser() {
  const browser = await puppeteer.launch({
    executablePath: systemChromium(), headless: true, args: chromiumArgs(), userDataDir: freshProfile(),
  });
  const page = await browser.newPage();
  await page.setViewport({ ...VIEWPORT, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  return { browser, page };
}

const inState = (page, state, seconds = 120) => page.waitForFunction((s) => {
  try { return Boolean(Module._tumbrix_report && Module.tumbrixReport().inState[s]); } catch { return false; }
}, { timeout: seconds * 1000, polling: 'raf' }, state);

async function browserLoadMs(url) {
  const { browser, page } = await openBrowser();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await inState(page, 'home');
  const ms = await page.evaluate(() => performance.now());
  await browser.close();
  return ms;
}

function nativeStartMs() {
  const dir = mkdtempSync(path.join(tmpdir(), 'tumbrix-native-'));
  const script = path.join(dir, 'home.txt');
  writeFileSync(script, 'wait-until home\n');
  const run = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1080x1920x24', 'sh', '-c',
    'start=$(date +%s%N); "$0" --data-dir "$1/data" --script "$2" >/dev/null 2>&1; echo $(( ($(date +%s%N) - start) / 1000000 ))',
    NATIVE, dir, script], { encoding: 'utf8' });
  return Number(run.stdout.trim());
}

async function browserLevel32FrameMs(url) {
  const { browser, page } = await openBrowser();
  await page.goto(url, { waitUntil: 'load' });
  await inState(page, 'home');
  const prefs = prefsAtLevel(32).bytes.toString('base64');
  await page.evaluate((data) => new Promise((done) => {
    FS.writeFile('/data/prefs.sqlite3', Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
    FS.syncfs(false, done);
  }), prefs);
  await page.reload({ waitUntil: 'load' });
  await inState(page, 'home');
  await page.touchscreen.tap(VIEWPORT.width / 2, VIEWPORT.height * 0.6);
  await inState(page, 'gaming');
  if ((await page.evaluate(() => Module.tumbrixReport().levelShowing)) !== 32) throw new Error('not at level 32');
  // Time each frame's callback from the first tap on.
  await page.evaluate(() => {
    window.frameTimes = [];
    window.frameStarts = [];
    const runner = Browser.mainLoop.runner;
    Browser.mainLoop.runner = function () {
      const start = performance.now();
      runner.apply(this, arguments);
      window.frameStarts.push(start);
      window.frameTimes.push(performance.now() - start);
    };
  });
  const began = Date.now();
  const data = level(32);
  for (const step of data.solution) {
    const pin = data.pins.find((p) => p.name === step.tap);
    const wait = step.at * 1000 - (Date.now() - began);
    if (wait > 0) await new Promise((done) => setTimeout(done, wait));
    const point = canvasToViewport(worldToCanvas((pin.from[0] + pin.to[0]) / 2, (pin.from[1] + pin.to[1]) / 2));
    await page.touchscreen.tap(point.x, point.y);
  }
  await inState(page, 'end', 60);
  const times = await page.evaluate(() => window.frameTimes);
  const starts = await page.evaluate(() => window.frameStarts);
  const interval = (starts[starts.length - 1] - starts[0]) / (starts.length - 1);
  const won = await page.evaluate(() => Module.tumbrixReport().isWin);
  await browser.close();
  return { mean: times.reduce((a, b) => a + b, 0) / times.length, interval, frames: times.length, won };
}

function nativeLevel32Frame() {
  const out = path.join(mkdtempSync(path.join(tmpdir(), 'tumbrix-bench-')), 'level.json');
  spawnSync(BENCH, ['--benchmark_filter=BM_LevelWindowed/32', `--benchmark_out=${out}`, '--benchmark_out_format=json'],
    { stdio: 'ignore', env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' } });
  const result = JSON.parse(readFileSync(out, 'utf8')).benchmarks[0];
  const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[result.time_unit];
  return { real: result.real_time * toMs, cpu: result.cpu_time * toMs };
}

const server = await serve(WEB_DIR);
const loads = [];
for (let i = 0; i < RUNS; ++i) loads.push(await browserLoadMs(server.url));
const starts = [];
for (let i = 0; i < RUNS; ++i) starts.push(nativeStartMs());
const web32 = await browserLevel32FrameMs(server.url);
await server.close();
const native32 = nativeLevel32Frame();
console.log(JSON.stringify({ browserLoadMs: loads, nativeStartMs: starts, web32, native32 }, null, 1));
console.log(`load to home: browser ${median(loads).toFixed(0)} ms, native ${median(starts).toFixed(0)} ms, ` +
  `ratio ${(median(loads) / median(starts)).toFixed(2)}`);
console.log(`level 32 frame: browser ${web32.mean.toFixed(2)} ms in the frame callback, one frame every ` +
  `${web32.interval.toFixed(1)} ms (${web32.frames} frames, won ${web32.won}), ` +
  `native ${native32.real.toFixed(2)} ms real / ${native32.cpu.toFixed(2)} ms cpu`);
