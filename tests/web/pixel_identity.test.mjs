// The site in scripted mode against the native headless host: the same
// script gives the same shots, pixel for pixel, the same sound log line
// for line, the same exit status and the same reports, in each engine.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { allEngines, launch } from './lib/browser.mjs';
import { NativeRun } from './lib/native.mjs';
import { compareImages, dataUrlBytes, decodePng, describeDifference } from './lib/png.mjs';
import { serve } from './lib/serve.mjs';
import { keep, nativeBin, pageUrl, siteDir, within } from './lib/setup.mjs';

// Each script names the flow it plays; `native` checks that the native
// run really went that way, so that a script gone stale cannot pass by
// showing the same wrong thing on both sides.
const hasTone = (hz) => (r) => assert.match(r.soundLog, new RegExp(` ${hz}\\.0+$`, 'm'), `no ${hz} Hz tone`);
const cases = [
  { script: 'intro.txt', native: hasTone(659) },
  { script: 'menu.txt' },
  { script: 'rules.txt' },
  { script: 'won.txt', native: hasTone(25000) },
  { script: 'lost.txt', clock: '09:30:15', native: (r) => assert.match(r.stderr, /^lost\.exe: not found$/m) },
  { script: 'adding.txt' },
  { script: 'farewell.txt', native: (r) => assert.equal(r.shots.length, 1) },
  { script: 'farewell-cut.txt' },
  { script: 'start.txt', program: 'start', native: hasTone(659) },
  { script: 'win.txt', program: 'win', native: hasTone(25000) },
];

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

// The browser's run of a script: what window.kravit holds once done.
async function browserRun(browser, text, { program, clock }) {
  const page = await browser.open(pageUrl(server.url, { script: text, program, clock }));
  try {
    const status = await within(180000, page.evaluate(() => window.kravit.done), 'window.kravit.done')
      .catch(async (e) => { throw new Error(`${e.message}\npage said:\n${(await page.said()).join('\n')}`); });
    const result = await page.evaluate(() => ({
      shots: window.kravit.shots.map((s) => ({ name: s.name, png: s.png, rgba: s.rgba })),
      soundLog: window.kravit.soundLog(),
      errors: [...window.kravit.errors],
    }));
    return { status, ...result, lines: await page.said() };
  } finally {
    await page.close();
  }
}

// Each script's native run, made once for all the engines.
const nativeRuns = new Map();
function nativeRun(c, text) {
  if (!nativeRuns.has(c.script)) {
    const native = new NativeRun(nativeBin).run(text, { program: c.program, clock: c.clock });
    assert.equal(native.status, 0, `native run: ${native.stderr}`);
    c.native?.(native);
    nativeRuns.set(c.script, native);
  }
  return nativeRuns.get(c.script);
}

const linesOf = (text) => text.split('\n').filter((l) => l !== '');

// The page's checksum of a picture's RGBA bytes (FNV-1a), for the native
// shot's decoded pixels.
function checksum(bytes) {
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193);
  return (hash >>> 0).toString(16).padStart(8, '0');
}

for (const engine of allEngines) describe(engine, () => {
  let browser;
  before(async () => { browser = await launch({ engine }); });
  after(async () => { await browser?.close(); });

  for (const c of cases) test(`${engine}: ${c.script}${c.program ? ` (program ${c.program})` : ''}`, async () => {
    const text = readFileSync(join(import.meta.dirname, 'scripts', c.script), 'utf8');
    const native = nativeRun(c, text);
    const web = await browserRun(browser, text, c);

    const problems = [];
    if (web.status !== native.status) problems.push(`exit status ${web.status}, native ${native.status}`);
    if (web.shots.length !== native.shots.length)
      problems.push(`${web.shots.length} shots (${web.shots.map((s) => s.name).join(' ')}), ` +
        `native ${native.shots.length} (${native.shots.map((s) => s.name).join(' ')})`);
    for (let i = 0; i < Math.min(web.shots.length, native.shots.length); ++i) {
      const want = native.shots[i], got = web.shots[i];
      if (got.name !== want.name) problems.push(`shot ${i + 1} is named ${got.name}, native ${want.name}`);
      // The module's picture itself, before the browser made a PNG of it.
      const framed = (want.rgba ??= checksum(decodePng(want.bytes).rgba));
      if (got.rgba !== framed) problems.push(`shot ${want.name}: the module's picture differs from the native one ` +
        `(checksum ${got.rgba}, native ${framed}), before the browser's PNG of it`);
      let gotBytes, difference;
      try {
        gotBytes = dataUrlBytes(got.png);
        difference = compareImages(decodePng(gotBytes), decodePng(want.bytes));
      } catch (e) {
        difference = { size: `unreadable (${e.message})` };
      }
      if (difference) {
        const stem = `${engine}/${c.script.replace(/\.txt$/, '')}/${want.name.replace(/\.png$/, '')}`;
        const saved = keep(`${stem}.native.png`, want.bytes);
        if (gotBytes) keep(`${stem}.browser.png`, gotBytes);
        const whose = got.rgba === framed ? 'the browser\'s PNG of a picture the same as the native one: ' : '';
        problems.push(`shot ${want.name}: ${whose}${describeDifference(difference)}; both PNGs in ${join(saved, '..')}`);
      }
    }
    const soundGot = linesOf(web.soundLog), soundWant = linesOf(native.soundLog);
    const firstSound = soundWant.findIndex((l, i) => soundGot[i] !== l);
    if (firstSound >= 0 || soundGot.length !== soundWant.length) {
      const i = firstSound >= 0 ? firstSound : soundWant.length;
      problems.push(`sound log: ${soundGot.length} lines, native ${soundWant.length}; first difference at line ` +
        `${i + 1}: "${soundGot[i] ?? '(none)'}", native "${soundWant[i] ?? '(none)'}"`);
    }
    for (const line of linesOf(native.stderr))
      if (!web.errors.includes(line)) problems.push(`the report "${line}" is missing from kravit.errors (${JSON.stringify(web.errors)})`);
    for (const line of web.errors)
      if (!linesOf(native.stderr).includes(line)) problems.push(`kravit.errors has "${line}", which the native run did not report`);

    assert.ok(problems.length === 0,
      `${c.script} in ${engine} differs from the native run:\n  ${problems.join('\n  ')}\nscript:\n${text}` +
      (web.lines.length ? `page said:\n${web.lines.join('\n')}` : ''));
  });
});
