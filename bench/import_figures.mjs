// How long the page's "Загрузить города" takes for 10 000 new cities of one
// letter, into the shipped letter file and into one that holds 25 000
// lines already, in headless Chromium; and how soon the page says that it
// is loading when the site's lock is held by another tab for 3 s. Each run
// is a fresh profile; figures are the median and range of the runs.
//
//   node bench/import_figures.mjs SITE_DIR [runs]
import { launch } from '../tests/web/lib/browser.mjs';
import { serve } from '../tests/web/lib/serve.mjs';
import { started } from '../tests/web/lib/player_pages.mjs';
import { pageUrl } from '../tests/web/lib/setup.mjs';

const [siteDir, runsArg = '3'] = process.argv.slice(2);
const runs = Number(runsArg);
if (!siteDir || !(runs >= 1)) {
  console.error('usage: node bench/import_figures.mjs SITE_DIR [runs]');
  process.exit(2);
}

const LETTERS = 'абвгдежзийклмнопрстуфхцчшщэюя';
// The n-th made-up name of "к", none of them a shipped city.
const cityName = (n, tag) => {
  let s = '';
  for (let i = 0; i < 4; ++i, n = Math.floor(n / 29)) s += LETTERS[n % 29];
  return `к${tag}${s}`;
};
const names = (count, tag) => Array.from({ length: count }, (_, i) => cityName(i, tag));

async function openGame(browser, server) {
  const page = await browser.newPage();
  await page.goto(pageUrl(server.url, { timescale: 8 }), { waitUntil: 'load' });
  await started(page);
  return page;
}

// кp.dat in IndexedDB: the page's copy and `lines` after it (code page 866).
async function fill(page, lines) {
  await page.evaluate((lines) => new Promise((resolve, reject) => {
    const byte = (c) => {
      const i = 'абвгдежзийклмноп'.indexOf(c);
      if (i >= 0) return 0xa0 + i;
      const j = 'рстуфхцчшщъыьэюя'.indexOf(c);
      if (j >= 0) return 0xe0 + j;
      return c.charCodeAt(0);
    };
    const shipped = Module.FS.readFile('/player/кp.dat');
    const extra = lines.flatMap((l) => [...[...l].map(byte), 13, 10]);
    const bytes = new Uint8Array([...shipped, ...extra]);
    const opening = indexedDB.open('/player');
    opening.onsuccess = () => {
      const tx = opening.result.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: bytes }, '/player/кp.dat');
      tx.oncomplete = () => { opening.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    opening.onerror = () => reject(opening.error);
  }), lines);
}

// Seconds the import of `text` takes, and to the page's first line about it.
async function timed(page, text) {
  return page.evaluate(async (text) => {
    const message = document.getElementById('message');
    message.textContent = '';
    let firstLine = null, firstText = null;
    const t0 = performance.now();
    const seen = new MutationObserver(() => {
      if (firstLine === null) { firstLine = performance.now() - t0; firstText = message.textContent; }
    });
    seen.observe(message, { childList: true, characterData: true, subtree: true });
    const file = new File([text], 'cities.txt', { type: 'text/plain' });
    const result = await window.kravitPageParts.importCities(file);
    const total = performance.now() - t0;
    seen.disconnect();
    return { seconds: total / 1000, firstLine: firstLine === null ? null : firstLine / 1000, firstText, result, said: message.textContent };
  }, text);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const show = (what, xs) => console.log(`${what}: median ${median(xs).toFixed(2)} s (${Math.min(...xs).toFixed(2)}–${Math.max(...xs).toFixed(2)}), runs ${xs.map((x) => x.toFixed(2)).join(' ')}`);

const server = await serve(siteDir);
const figures = { empty: [], full: [], lockedLine: [] };
try {
  for (let run = 0; run < runs; ++run) {
    for (const full of [false, true]) {
      const browser = await launch();
      try {
        let page = await openGame(browser.browser, server);
        if (full) {
          await fill(page, names(25000, 'ыы'));
          await page.reload({ waitUntil: 'load' });
          await started(page);
        }
        const r = await timed(page, names(10000, 'щщ').join('\n') + '\n');
        if (r.result?.added !== 10000) throw new Error(`import: ${JSON.stringify(r)}`);
        figures[full ? 'full' : 'empty'].push(r.seconds);
        console.error(`run ${run + 1} ${full ? 'full' : 'empty'}: ${r.seconds.toFixed(2)} s; first line ${r.firstLine?.toFixed(2)} s: ${r.firstText}; last: ${r.said}`);
        if (!full) {
          // Another tab of the site holds the lock for 3 s.
          const other = await browser.browser.newPage();
          await other.goto(`${server.url}web.css`);
          await other.evaluate(() => new Promise((held) => {
            navigator.locks.request('kravit-player-files', () => { held(); return new Promise((r) => setTimeout(r, 3000)); });
          }));
          const l = await timed(page, names(100, 'эъ').join('\n') + '\n');
          figures.lockedLine.push(l.firstLine ?? NaN);
          console.error(`run ${run + 1} locked: ${l.seconds.toFixed(2)} s; first line ${l.firstLine?.toFixed(2)} s: ${l.firstText}`);
        }
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  await server.close();
}
show('10 000 cities into the shipped кp.dat', figures.empty);
show('10 000 cities into a кp.dat of 25 000 more lines', figures.full);
show('first line of a 3 s wait for the lock', figures.lockedLine);
