// scripts/web-shot.mjs, the one-shot pictures of the site from a headless
// browser: each shot of a script written as the native headless host
// writes it, pixel for pixel, and the script's exit status as its own.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { NativeRun, repoRoot } from './lib/native.mjs';
import { compareImages, decodePng, describeDifference } from './lib/png.mjs';
import { nativeBin, siteDir } from './lib/setup.mjs';

const tool = join(repoRoot, 'scripts/web-shot.mjs');
const LIMIT = { timeout: 180000 };

const cases = [
  { script: 'menu.txt' },
  { script: 'start.txt', program: 'start' },
];

for (const c of cases) test(`web-shot: ${c.script}${c.program ? ` (program ${c.program})` : ''} as the native host shoots it`, LIMIT, () => {
  const scriptPath = join(import.meta.dirname, 'scripts', c.script);
  const native = new NativeRun(nativeBin).run(readFileSync(scriptPath, 'utf8'), { program: c.program });
  const out = mkdtempSync(join(tmpdir(), 'kravit-web-shot-'));
  try {
    const r = spawnSync(process.execPath, [tool, scriptPath, out, '--site', siteDir, ...(c.program ? ['--program', c.program] : [])],
      { encoding: 'utf8', timeout: 150000 });
    assert.equal(r.status, native.status, `web-shot's status; it said:\n${r.stderr}`);
    assert.deepEqual(readdirSync(out).sort(), native.shots.map((s) => s.name).sort());
    assert.deepEqual(r.stdout.trim().split('\n'), native.shots.map((s) => join(out, s.name)));
    for (const shot of native.shots) {
      const difference = compareImages(decodePng(readFileSync(join(out, shot.name))), decodePng(shot.bytes));
      assert.equal(difference, null, `${shot.name}: ${difference && describeDifference(difference)}`);
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});

test('web-shot: no site, or no script, is refused', LIMIT, () => {
  const noSite = spawnSync(process.execPath, [tool, join(import.meta.dirname, 'scripts', 'menu.txt'), '--site', '/nonexistent'],
    { encoding: 'utf8', timeout: 60000 });
  assert.notEqual(noSite.status, 0);
  assert.match(noSite.stderr, /no site at \/nonexistent/);
  const none = spawnSync(process.execPath, [tool], { encoding: 'utf8', timeout: 60000 });
  assert.equal(none.status, 2);
  assert.match(none.stderr, /usage: node scripts\/web-shot\.mjs SCRIPT/);
});
