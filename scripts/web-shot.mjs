#!/usr/bin/env node
// Pictures of the site from a headless browser: runs a headless host's
// script in the site's `?script=` page, in Debian's Chromium driven by the
// browser tests' puppeteer-core, and writes each `shot` of it as a PNG.
// A plain `chromium --headless --screenshot` cannot: the page draws after
// its module has loaded and run, which no screenshot flag waits for.
//
//   node scripts/web-shot.mjs SCRIPT [OUT DIR] [--site DIR] [--program start|win] [--clock HH:MM:SS]
//
// Defaults: the shots go to the current directory, the site is
// build-web/site. Needs tests/web's node modules (cd tests/web && npm ci).
// Prints the path of each PNG written; exits with the script's status.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');
const usage = 'usage: node scripts/web-shot.mjs SCRIPT [OUT DIR] [--site DIR] [--program start|win] [--clock HH:MM:SS]';
const options = { site: join(root, 'build-web/site') };
const places = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const m = /^--(site|program|clock)$/.exec(args[i]);
  if (m && i + 1 < args.length) options[m[1]] = args[++i];
  else if (args[i].startsWith('--')) fail(usage);
  else places.push(args[i]);
}
if (places.length < 1 || places.length > 2) fail(usage);
const [scriptPath, outDir = '.'] = places;

function fail(why) {
  console.error(`web-shot: ${why}`);
  process.exit(2);
}

// The tests' own helpers: their puppeteer-core, Debian's Chromium, and the
// site served as it is meant to be.
const load = (path) => import(join(root, 'tests/web/lib', path)).catch((e) =>
  fail(`${e.message}\n(the browser tests' node modules: cd tests/web && npm ci)`));
const { launch } = await load('browser.mjs');
const { serve } = await load('serve.mjs');
const { pageUrl } = await load('setup.mjs');
const { dataUrlBytes } = await load('png.mjs');

const script = readFileSync(scriptPath, 'utf8');
const server = await serve(resolve(options.site));
const browser = await launch({ engine: 'chromium' });
let status = 1;
try {
  const page = await browser.open(pageUrl(server.url, { script, program: options.program, clock: options.clock }));
  status = await page.evaluate(() => window.kravit.done);
  const shots = await page.evaluate(() => window.kravit.shots.map((s) => ({ name: s.name, png: s.png })));
  mkdirSync(outDir, { recursive: true });
  for (const shot of shots) {
    const path = join(outDir, basename(shot.name));
    writeFileSync(path, dataUrlBytes(shot.png));
    console.log(path);
  }
  const errors = await page.evaluate(() => window.kravit.errors);
  for (const line of errors) console.error(line);
} finally {
  await browser.close();
  await server.close();
}
process.exit(status);
