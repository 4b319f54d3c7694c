// The page with the maker's deployment settings served beside it posts to the maker's servers
// (the dev server, over HTTPS with cross-origin answers) as the desktop game does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { SOURCE_DIR, WEB_DIR, VIEWPORT, systemChromium, chromiumArgs, freshProfile, serve } from './support.js';

const MAKER_SERVER = process.env.TUMBRIX_MAKER_SERVER ||
  path.join(SOURCE_DIR, 'build/web-build/host-tools/tools/maker-dev-server/tumbrix-maker-server');
const KEY = 'TestKey123456789';
const IV = 'abcdefghijklmnop';
const APP_GUID = 'kotumbrix-web-5d1e0a';

let server;
let maker;
let makerDir;
let browser;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function waitFor(what, seconds, probe) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    const value = probe();
    if (value) return value;
  }
  throw new Error(`no ${what} within ${seconds} s`);
}

function lines() {
  const file = path.join(makerDir, 'records.jsonl');
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

function records(where) {
  return lines().filter((r) => r.path === where && !r.error).map((r) => r.record);
}

before(async () => {
  assert.ok(existsSync(MAKER_SERVER), `${MAKER_SERVER} is missing; run make web`);
  // The page's origin is known once it is served; the settings it reads name the maker's port.
  const settings = {};
  server = await serve(WEB_DIR, { '/deploy.toml': () => settings.text });
  const origin = server.url.replace(/\/$/, '');
  makerDir = mkdtempSync(path.join(tmpdir(), 'tumbrix-maker-'));
  writeFileSync(path.join(makerDir, 'deploy.toml'), `[maker]\naes_key = "${KEY}"\naes_iv = "${IV}"\n`);
  maker = spawn(MAKER_SERVER, ['--port', '0', '--data-dir', makerDir, '--allow-origin', origin], { stdio: 'ignore' });
  const port = await waitFor('maker server port', 10, () => {
    const file = path.join(makerDir, 'port');
    return existsSync(file) && Number(readFileSync(file, 'utf8').trim());
  });
  settings.text = [
    '[app]', 'package_id = "com.example.tumbrix"',
    '[maker]', `event_host = "127.0.0.1:${port}"`, `login_host = "127.0.0.1:${port}"`,
    `aes_key = "${KEY}"`, `aes_iv = "${IV}"`,
    '[backend]', 'title_id = "A1B2C"', '[ads]', 'app_key = "1a2b3c4d5"',
    '[attribution]', `app_guid = "${APP_GUID}"`, '',
  ].join('\n');
  // Chromium trusts the dev server's own certificate by its key, and nothing else it would refuse.
  const certificate = new X509Certificate(readFileSync(path.join(makerDir, 'cert.pem')));
  const spki = createHash('sha256')
    .update(certificate.publicKey.export({ type: 'spki', format: 'der' })).digest('base64');
  browser = await puppeteer.launch({
    executablePath: systemChromium(), headless: true, userDataDir: freshProfile(),
    args: [...chromiumArgs(), `--ignore-certificate-errors-spki-list=${spki}`],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  maker?.kill('SIGTERM');
});

test('the page posts the session event and the encrypted login to the maker\'s servers across origins', async () => {
  const page = await browser.newPage();
  const console = [];
  page.on('console', (message) => console.push(message.text()));
  await page.setViewport({ ...VIEWPORT, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(server.url, { waitUntil: 'load' });
  const session = await waitFor('session event at the maker\'s server', 120,
    () => records('/adjust/event_report').find((event) => event.event_type === 'session'));
  assert.ok(session.device_id, 'the event carries the device');
  const posted = await page.evaluate(() => Module.tumbrixReport().eventsPosted);
  assert.deepEqual(posted.filter((type) => type === 'session'), ['session'], 'one session event per start');

  // The server could decrypt the login with the shared key: the record is its plain JSON.
  const login = await waitFor('login at the maker\'s server', 120, () => records('/v2/account/login')[0]);
  assert.equal(login.commonParam.appId, 'tumbrix');
  assert.ok(login.deviceId, 'the login names the device');
  assert.equal(login.deviceId, login.commonParam.deviceId);
  assert.ok(login.commonParam.appsflyer, 'the login carries the attribution');
  await sleep(2000);
  assert.equal(records('/v2/account/login').length, 1, 'a fresh install logs in once');
  assert.deepEqual(lines().filter((r) => r.error), [], 'the maker\'s servers refused nothing');
  for (const secret of [KEY, APP_GUID]) {
    assert.ok(!console.some((line) => line.includes(secret)), `the page logged ${secret}`);
  }
});
