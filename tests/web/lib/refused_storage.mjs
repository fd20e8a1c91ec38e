// Browsers that keep no site data, as a player may set them, and records
// of the player's files planted in IndexedDB before the game looks.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumPath, launch } from './browser.mjs';

// Chromium with cookies and site data blocked for every site: the profile's
// own setting, read at its start (IndexedDB then fails to open).
async function launchChromiumBlocked() {
  const profile = mkdtempSync(join(tmpdir(), 'kravit-chromium-'));
  mkdirSync(join(profile, 'Default'));
  writeFileSync(join(profile, 'Default', 'Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args, userDataDir: profile,
    protocolTimeout: 240000, defaultViewport: { width: 1024, height: 768 },
  });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The ways a browser refuses the site its storage: `launch()` gives a
// browser, `prepare(page)` is done to each page before it loads.
export const refusals = [
  { name: 'Chromium with site data blocked', engine: 'chromium', launch: launchChromiumBlocked },
  { name: 'Firefox with cookies blocked', engine: 'firefox',
    launch: () => launch({ engine: 'firefox', prefs: { 'network.cookie.cookieBehavior': 2 } }) },
  { name: 'Chromium with no IndexedDB at all', engine: 'chromium', launch: () => launch(),
    prepare: (page) => page.evaluateOnNewDocument(() => {
      delete window.indexedDB;
      Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
    }) },
];

// Puts `records` into the site's IndexedDB as the game's database holds
// them (made as IDBFS makes it), from a page of the site at `url`. Each
// record is {key, timestamp, mode, contents}: a timestamp 'now' is a Date,
// contents {bytes} a Uint8Array; anything else goes in as it is.
export async function plant(browser, url, records) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(plantHere, records);
  await page.close();
}

// The same from the game's own page, while it plays.
export const plantHere = (records) => new Promise((resolve, reject) => {
  const opening = indexedDB.open('/player', 21);
  opening.onupgradeneeded = () => {
    opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
  };
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const db = opening.result;
    const tx = db.transaction(['FILE_DATA'], 'readwrite');
    for (const { key, ...r } of records) {
      const record = { ...r };
      if (record.timestamp === 'now') record.timestamp = new Date();
      if (record.contents?.bytes) record.contents = Uint8Array.from(record.contents.bytes);
      for (const field of Object.keys(record)) if (record[field] === undefined) delete record[field];
      tx.objectStore('FILE_DATA').put(record, key);
    }
    tx.oncomplete = () => { db.close(); resolve(); };
    tx.onerror = () => reject(tx.error);
  };
});

// The record of `key` as IndexedDB holds it: its time a Date, its mode,
// its bytes; null when there is none.
export const storedRecord = (page, key) => page.evaluate((k) => new Promise((resolve, reject) => {
  const opening = indexedDB.open('/player');
  opening.onerror = () => reject(opening.error);
  opening.onsuccess = () => {
    const db = opening.result;
    const got = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(k);
    got.onsuccess = () => {
      db.close();
      const r = got.result;
      resolve(r ? { date: r.timestamp instanceof Date, mode: r.mode, bytes: ArrayBuffer.isView(r.contents) } : null);
    };
    got.onerror = () => { db.close(); reject(got.error); };
  };
}), key);
