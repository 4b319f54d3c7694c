// Every stored solution wins on the wasm build too: its physics does not give native's bits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { SOURCE_DIR } from './support.js';

const BUILD_DIR = process.env.TUMBRIX_WEB_BUILD_DIR || path.join(SOURCE_DIR, 'build/web-build');
const VERIFIER = path.join(BUILD_DIR, 'tools/levels/tumbrix-levels.js');

test('the wasm level verifier wins every level with its stored solution', () => {
  assert.ok(existsSync(VERIFIER), `${VERIFIER} is missing; run make web`);
  // Node's own fetch would make the loader try to fetch the wasm by path instead of reading it.
  const run = spawnSync(process.execPath, ['--no-experimental-fetch', VERIFIER, '--levels',
    path.join(SOURCE_DIR, 'content/levels'), 'verify'], { encoding: 'utf8' });
  process.stdout.write(run.stdout);
  process.stderr.write(run.stderr);
  assert.equal(run.status, 0, 'some level was not won on the wasm build');
  const played = /(\d+) levels played/.exec(run.stdout);
  assert.ok(played, 'the verifier printed no summary');
  assert.equal(Number(played[1]), 94, 'every level is played');
});
