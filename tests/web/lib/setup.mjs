// Where the site and the native programs are, as run.sh passes them, and
// the page of the site a test opens.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { repoRoot } from './native.mjs';

export const siteDir = resolve(repoRoot, process.env.KRAVIT_WEB_SITE ?? 'build-web/site');
export const nativeBin = resolve(repoRoot, process.env.KRAVIT_NATIVE_BIN ?? 'build-test/bin');

// How many times as fast as real time the live page's clock runs
// (?timescale=) for a test that needs the game past its title, not the
// title itself: the same flight, every step of it, in 3.3 s instead of 26.4.
export const FAST_CLOCK = 8;

// The URL of index.html with its parameters, in the order given.
export function pageUrl(base, parameters = {}) {
  const query = Object.entries(parameters).filter(([, v]) => v !== undefined && v !== null)
    .map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');
  return `${base}index.html${query ? '?' + query : ''}`;
}

// A directory for the pictures a failure leaves behind, made on first use.
let keptDir = null;
export function keep(name, bytes) {
  keptDir ??= mkdtempSync(join(tmpdir(), 'kravit-web-failures-'));
  const path = join(keptDir, name);
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, bytes);
  return path;
}

// Waits for a promise at most `ms`, then fails saying what was awaited.
export function within(ms, promise, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: not within ${ms / 1000} s`)), ms); }),
  ]).finally(() => clearTimeout(timer));
}
