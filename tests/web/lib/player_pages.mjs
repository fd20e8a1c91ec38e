// Live pages of one browser profile as a player keeps them open: their
// IndexedDB writes counted, the player's files read back from IndexedDB
// and from the page's own copy, and the game driven to its adding screen
// by keys, the screens checked against the native program's shots.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { recordConsole } from './browser.mjs';
import { textInserter } from './keys.mjs';
import { repoRoot, runOnce } from './native.mjs';
import { sameAs, waitForScreen } from './screen.mjs';
import { FAST_CLOCK, pageUrl } from './setup.mjs';

const TITLE_TIMEOUT = 60000; // the flight: 3.3 s at the fast clock, far more on a busy machine
const cp866 = new TextDecoder('ibm866');

// The lines of a file of the game's, as it reads them.
export const linesOf = (bytes) => {
  const end = bytes.indexOf(0x1a);
  return cp866.decode(end < 0 ? bytes : bytes.subarray(0, end)).split('\r\n').filter((l) => l !== '');
};
export const shippedLines = (name) => linesOf(readFileSync(join(repoRoot, 'data', name)));

// The native shots the pages are held to: the title landed, the menu, the
// adding screen, and for each city of `listed` its refusal as listed
// (added, then typed again).
export function nativeScreens(nativeBin, listed = []) {
  const script = ['wait 490', 'shot title.png', 'key Space', 'shot menu.png', 'key Down', 'key Down', 'key Enter',
    'shot asked.png',
    ...listed.flatMap((city, i) => [`type ${city}`, 'key Enter', 'type д', 'key Enter', `type ${city}`, 'key Enter',
      `shot listed-${i}.png`, 'key Space']),
    ''].join('\n');
  const r = runOnce(nativeBin, script);
  assert.equal(r.status, 0, r.stderr);
  const shots = Object.fromEntries(r.shots.map((s) => [s.name.replace(/\.png$/, ''), s.bytes]));
  assert.equal(Object.keys(shots).length, 3 + listed.length, 'a native shot is missing');
  return shots;
}

// A page of the live site that counts its IndexedDB writes (`__idb.puts`,
// `__idb.stores`: read-write transactions that put or delete) and answers
// the persistence request with `persist` (true, false, or undefined for
// the browser's own answer; `__idb.persistAsked` counts the asks). Its
// clock runs `timescale` times as fast as real time.
export async function openPlayer(browser, engine, server, { persist, timescale = FAST_CLOCK } = {}) {
  const page = await browser.newPage();
  const said = recordConsole(page);
  await page.evaluateOnNewDocument((answer) => {
    const idb = window.__idb = { puts: [], stores: 0, persistAsked: 0 };
    const put = IDBObjectStore.prototype.put;
    const del = IDBObjectStore.prototype.delete;
    const counted = new WeakSet();
    const count = (store) => {
      if (!counted.has(store.transaction)) { counted.add(store.transaction); idb.stores += 1; }
    };
    IDBObjectStore.prototype.put = function(value, key) {
      idb.puts.push(String(key));
      count(this);
      return put.apply(this, arguments);
    };
    IDBObjectStore.prototype.delete = function() {
      count(this);
      return del.apply(this, arguments);
    };
    if (answer !== null && navigator.storage) {
      navigator.storage.persisted = () => Promise.resolve(false);
      navigator.storage.persist = () => { idb.persistAsked += 1; return Promise.resolve(answer); };
    }
  }, persist ?? null);
  await page.goto(pageUrl(server.url, { timescale }), { waitUntil: 'load' });
  const insert = await textInserter(page, engine);
  return { page, said, insert };
}

// Waits until the game has handed the page its first picture: the player's
// directory is mounted and the shipped files are in. A tab behind another
// draws nothing, so the picture handed over is what counts.
export async function started(page) {
  await page.waitForFunction(() => !!window.Module?.kravitWeb?.picture, { timeout: 60000, polling: 100 });
}

// A file of the player's as IndexedDB holds it now, its bytes (null for
// none), read by the page.
export async function storedBytes(page, name) {
  const bytes = await page.evaluate((key) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/player');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const got = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(key);
      got.onsuccess = () => { db.close(); resolve(got.result ? Array.from(got.result.contents) : null); };
      got.onerror = () => { db.close(); reject(got.error); };
    };
  }), `/player/${name}`);
  return bytes && Buffer.from(bytes);
}

// The same file's lines.
export async function storedLines(page, name) {
  const bytes = await storedBytes(page, name);
  return bytes && linesOf(Uint8Array.from(bytes));
}

// The page's own copy of a file of the player's, as the game would read it.
export async function pageLines(page, name) {
  return linesOf(Uint8Array.from(await page.evaluate((p) => Array.from(Module.FS.readFile(p)), `/player/${name}`)));
}

// Polls `probe` until `holds(value)`, else fails saying `what`.
export async function until(probe, holds, what, timeout = 30000) {
  const end = Date.now() + timeout;
  let value;
  for (;;) {
    value = await probe();
    if (holds(value)) return value;
    if (Date.now() > end) assert.fail(`${what}: not within ${timeout / 1000} s (last: ${JSON.stringify(value)})`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The game from its title to the adding screen, by keys.
export async function toAdding(player, native) {
  const { page } = player;
  const screen = (name, what, timeout) => waitForScreen(page, sameAs(native[name]),
    { what, want: native[name], timeout, dir: 'player-files' });
  await started(page);
  await page.bringToFront();
  await screen('title', 'the title landed', TITLE_TIMEOUT);
  await page.keyboard.press(' ');
  await screen('menu', 'the menu');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await screen('asked', 'the adding screen');
}

// Types a city on the adding screen and enters it.
export async function enterCity(player, city) {
  await player.page.bringToFront();
  await player.insert(city);
  await player.page.keyboard.press('Enter');
}

// Answers "д" to the question after a city: the adding screen again.
export async function another(player) {
  await player.page.bringToFront();
  await player.insert('д');
  await player.page.keyboard.press('Enter');
}
