// The player's files shared by the tabs of one browser profile: cities
// added in two tabs at once, to one file and to two, interleaved, one tab
// closed while it stores; none is lost, each tab sees the other's, and
// after a reload all are in IndexedDB and in the page. The first copy of
// the shipped files is one store; a copy must not undo a city another tab
// stored meanwhile; persistence is asked for with the first city. And the
// player's cities saved to a text file and loaded back through the game.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { launch } from './lib/browser.mjs';
import {
  another, enterCity, nativeScreens, openPlayer, pageLines, shippedLines, started, storedLines, toAdding, until,
} from './lib/player_pages.mjs';
import { sameAs, screenOf, waitForScreen } from './lib/screen.mjs';
import { repoRoot } from './lib/native.mjs';
import { serve } from './lib/serve.mjs';
import { FAST_CLOCK, nativeBin, pageUrl, siteDir } from './lib/setup.mjs';

const K = 'кp.dat', N = 'нp.dat';
const cities = {
  a1: 'кравитодин', b1: 'кравитдва', a2: 'кравиттри', b2: 'новокравит',
  a3: 'кравитчетыре', b3: 'кравитпять', b4: 'кравитшесть', a4: 'кравитсемь',
};
for (const [name, city] of Object.entries(cities))
  assert.ok(!shippedLines(city[0] === 'н' ? N : K).includes(city), `${name} ${city} is shipped`);

// A file's lines are the shipped ones with each of `added` once after them.
function assertHolds(lines, name, added, what) {
  const shipped = shippedLines(name);
  assert.deepEqual(lines.slice(0, shipped.length), shipped, `${what}: ${name} lost shipped lines`);
  const extra = lines.slice(shipped.length);
  for (const city of added)
    assert.equal(extra.filter((c) => c === city).length, 1, `${what}: ${city} is in ${name} ${extra.filter((c) => c === city).length} times; its added lines: ${extra.join(', ')}`);
  return extra;
}

const listedChecks = [cities.b1, cities.a1]; // each tab refuses the other's city
let native;
const natives = () => (native ??= nativeScreens(nativeBin, listedChecks));

for (const engine of ['chromium', 'firefox']) {
  test(`two tabs of one ${engine} profile lose no city`, { timeout: 600000 }, async (t) => {
    const server = await serve(siteDir);
    const browser = await launch({ engine });
    t.after(async () => { await browser.close(); await server.close(); });
    const shots = natives();
    // Both tabs make their first visit at once.
    const [a, b] = await Promise.all([
      openPlayer(browser.browser, engine, server, { persist: false }),
      openPlayer(browser.browser, engine, server, { persist: true }),
    ]);
    const step = (name, body) => t.test(name, async () => {
      try {
        await body();
      } catch (e) {
        e.message += `\ntab A said:\n${a.said.join('\n')}\ntab B said:\n${b.said.join('\n')}`;
        throw e;
      }
    });

    await step('the first copy is one store of the shipped files, in one tab', async () => {
      await Promise.all([started(a.page), started(b.page)]);
      const counts = await Promise.all([a, b].map((p) => p.page.evaluate(() => ({ ...window.__idb }))));
      const puts = counts.flatMap((c) => c.puts);
      assert.equal(puts.length, 31, `the copies put ${puts.length} records: ${puts.slice(0, 8).join(', ')}, …`);
      assert.ok(puts.every((key) => !key.endsWith('.partial')), 'a temporary file was stored');
      assert.equal(counts.reduce((n, c) => n + c.stores, 0), 1, 'the copies stored more than once');
      assert.deepEqual(counts.map((c) => c.persistAsked), [0, 0], 'persistence asked for by the copy');
    });

    // One after the other: a tab behind draws nothing, but its title lands
    // all the same.
    await toAdding(a, shots);
    await toAdding(b, shots);

    await step('one file: a city of each tab', async () => {
      await enterCity(a, cities.a1);
      await until(() => storedLines(a.page, K), (l) => l.includes(cities.a1), `${cities.a1} stored`);
      await another(a);
      await enterCity(b, cities.b1);
      await until(() => storedLines(b.page, K), (l) => l.includes(cities.b1), `${cities.b1} stored`);
      await another(b);
      assertHolds(await storedLines(a.page, K), K, [cities.a1, cities.b1], 'IndexedDB');
    });

    await step('persistence asked for with the first city; a refusal told', async () => {
      const asked = await Promise.all([a, b].map((p) => p.page.evaluate(() => window.__idb.persistAsked)));
      assert.deepEqual(asked, [1, 1]);
      const message = () => a.page.evaluate(() => document.getElementById('message').textContent);
      await until(message, (m) => m.includes('может удалить'), 'the refusal told in tab A');
      assert.ok(!(await b.page.evaluate(() => document.getElementById('message').textContent)).includes('может удалить'));
    });

    await step('two files: a city of each tab', async () => {
      await enterCity(a, cities.a2);
      await until(() => storedLines(a.page, K), (l) => l.includes(cities.a2), `${cities.a2} stored`);
      await another(a);
      await enterCity(b, cities.b2);
      await until(() => storedLines(b.page, N), (l) => l.includes(cities.b2), `${cities.b2} stored`);
      await another(b);
      assertHolds(await storedLines(a.page, K), K, [cities.a1, cities.b1, cities.a2], 'IndexedDB');
      assertHolds(await storedLines(a.page, N), N, [cities.b2], 'IndexedDB');
    });

    await step('interleaved: both typed, then both entered at once', async () => {
      for (const [p, city] of [[a, cities.a3], [b, cities.b3]]) {
        await p.page.bringToFront();
        await p.insert(city);
      }
      await Promise.all([a.page.keyboard.press('Enter'), b.page.keyboard.press('Enter')]);
      await until(() => storedLines(a.page, K), (l) => l.includes(cities.a3) && l.includes(cities.b3), 'both stored');
      await another(a);
      await another(b);
      assertHolds(await storedLines(a.page, K), K, [cities.a1, cities.b1, cities.a2, cities.a3, cities.b3], 'IndexedDB');
    });

    await step('each tab refuses the city the other added, as listed', async () => {
      for (const [p, i] of [[a, 0], [b, 1]]) {
        await enterCity(p, listedChecks[i]);
        await waitForScreen(p.page, sameAs(shots[`listed-${i}`]),
          { what: `${listedChecks[i]} listed`, want: shots[`listed-${i}`], dir: 'player-files' });
        await p.page.keyboard.press(' ');
      }
    });

    await step('a tab closed while it stores lets the other go on', async () => {
      // Tab B holds the lock a while before it writes: it is closed then.
      await b.page.evaluate(() => {
        const request = navigator.locks.request.bind(navigator.locks);
        navigator.locks.request = (name, body) => request(name, (lock) => {
          window.__holding = true;
          return new Promise((r) => setTimeout(() => r(body(lock)), 5000));
        });
      });
      await b.page.bringToFront();
      await b.insert(cities.b4);
      await b.page.keyboard.press('Enter');
      await until(() => b.page.evaluate(() => window.__holding === true), (held) => held, 'tab B holding the lock');
      await b.page.close();
      // The lock a closed tab held is free again: the other goes on.
      await enterCity(a, cities.a4);
      await until(() => storedLines(a.page, K), (l) => l.includes(cities.a4), `${cities.a4} stored`, 60000);
    });

    await step('after a reload every city is in IndexedDB and in the page', async () => {
      await a.page.reload({ waitUntil: 'load' });
      await started(a.page);
      const added = [cities.a1, cities.b1, cities.a2, cities.a3, cities.b3, cities.a4];
      for (const [what, lines] of [['IndexedDB', await storedLines(a.page, K)], ['the page', await pageLines(a.page, K)]]) {
        const extra = assertHolds(lines, K, added, what);
        assert.deepEqual(extra.filter((c) => !added.includes(c)), [], `${what}: stray lines`);
      }
      assertHolds(await pageLines(a.page, N), N, [cities.b2], 'the page');
    });
  });
}

test('a first copy under another tab\'s lock keeps the city that tab stored', { timeout: 180000 }, async (t) => {
  const server = await serve(siteDir);
  const browser = await launch();
  t.after(async () => { await browser.close(); await server.close(); });
  // A tab of the site holds the lock, as a tab storing a city would.
  const holder = await browser.browser.newPage();
  await holder.goto(`${server.url}web.css`);
  await holder.evaluate(() => new Promise((held) => {
    navigator.locks.request('kravit-player-files', () => new Promise((release) => { window.release = release; held(); }));
  }));
  const fresh = await openPlayer(browser.browser, 'chromium', server);
  // The copy waits for the lock: no title yet.
  await until(() => fresh.page.evaluate(() => {
    try {
      return Module.FS.readdir('/player').includes('кp.dat');
    } catch (e) {
      return false;
    }
  }), (ready) => ready, 'the shipped files copied in the page');
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await fresh.page.evaluate(() => window.__idb.stores), 0, 'the copy stored without the lock');
  // Meanwhile the other tab stores кp.dat with a city of its own.
  await holder.evaluate((shipped) => new Promise((resolve, reject) => {
    const bytes = new Uint8Array([...shipped, 0x8a, 0xe0, 0xa0, 0xa2, 0xa8, 0xe2, 0xae, 0xa4, 0xa8, 0xad, 0x0d, 0x0a]);
    const opening = indexedDB.open('/player');
    opening.onsuccess = () => {
      const tx = opening.result.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: bytes }, '/player/кp.dat');
      tx.oncomplete = () => { opening.result.close(); window.release(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    opening.onerror = () => reject(opening.error);
  }), [...readFileSync(join(repoRoot, 'data', K))]);
  await started(fresh.page);
  const added = ['Кравитодин'];
  await until(() => storedLines(fresh.page, K), (l) => l?.at(-1) === added[0], 'the other tab\'s city kept');
  assert.equal((await pageLines(fresh.page, K)).at(-1), added[0], 'the page does not see the other tab\'s city');
  assertHolds(await storedLines(fresh.page, K), K, added, 'IndexedDB');
});

test('without Web Locks a tab keeps its cities all the same', { timeout: 120000 }, async (t) => {
  const server = await serve(siteDir);
  const browser = await launch();
  t.after(async () => { await browser.close(); await server.close(); });
  const page = await browser.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
  });
  await page.goto(`${server.url}index.html`, { waitUntil: 'load' });
  await started(page);
  const result = await page.evaluate(() => Module.kravitFiles.importCities(new TextEncoder().encode('кравитодин\nновокравит\n')));
  assert.deepEqual(result, { fault: 0, line: 0, added: 2, listed: 0 });
  await page.reload({ waitUntil: 'load' });
  await started(page);
  assertHolds(await pageLines(page, K), K, ['кравитодин'], 'the page');
  assertHolds(await storedLines(page, N), N, ['новокравит'], 'IndexedDB');
});

test('a store the browser refuses is told, and the game goes on', { timeout: 120000 }, async (t) => {
  const server = await serve(siteDir);
  const browser = await launch();
  t.after(async () => { await browser.close(); await server.close(); });
  const { page } = await openPlayer(browser.browser, 'chromium', server, { persist: true });
  await started(page);
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  });
  const result = await page.evaluate(() => Module.kravitFiles.importCities(new TextEncoder().encode('кравитодин\n')));
  assert.deepEqual(result, { fault: 0, line: 0, added: 1, listed: 0 });
  assert.match(await page.evaluate(() => document.getElementById('message').textContent), /не сохранил/);
  assertHolds(await pageLines(page, K), K, ['кравитодин'], 'the page');
  assertHolds(await storedLines(page, K), K, [], 'IndexedDB');
});

test('after its program has ended the page still answers an import', { timeout: 120000 }, async (t) => {
  const server = await serve(siteDir);
  const browser = await launch();
  t.after(async () => { await browser.close(); await server.close(); });
  const page = await browser.browser.newPage();
  await page.goto(pageUrl(server.url, { program: 'start', timescale: FAST_CLOCK }), { waitUntil: 'load' });
  await started(page);
  // The title alone, to its end: it has no player's directory to add to.
  for (let ended = false; !ended;) {
    await page.keyboard.press(' ');
    ended = await page.evaluate(() => new Promise((r) => {
      window.kravit.done.then(() => r(true));
      setTimeout(() => r(false), 1000);
    }));
  }
  const result = await page.evaluate(() => Module.kravitFiles.importCities(new TextEncoder().encode('кравитодин\n')));
  assert.equal(result.fault, -1);
});

// --- Export and import ------------------------------------------------------

// A page whose downloads are kept as text in `window.__downloads`.
async function openWithDownloads(browser, engine, server, { timescale } = {}) {
  const player = await openPlayer(browser, engine, server, { persist: true, timescale });
  await player.page.evaluate(() => {
    window.__downloads = [];
    HTMLAnchorElement.prototype.click = function() {
      const link = this;
      fetch(link.href).then((r) => r.text()).then((text) => window.__downloads.push({ name: link.download, text }));
    };
  });
  await started(player.page);
  return player;
}

const message = (page) => page.evaluate(() => document.getElementById('message').textContent);
// The clock of a page whose title must still fly after an import.
const FLYING_CLOCK = 4;

// Loads `text` (a string or bytes) through the page's own file input and
// returns what the page said of it.
async function load(page, dir, text, name = 'cities.txt') {
  const path = join(dir, name);
  writeFileSync(path, text);
  await page.evaluate(() => { document.getElementById('message').textContent = ''; });
  const input = await page.$('input[type=file]');
  await input.uploadFile(path);
  return until(() => message(page), (m) => m !== '', `what the page says of ${name}`);
}

async function exported(page) {
  const count = await page.evaluate(() => window.__downloads.length);
  await page.click('#export-cities');
  const [download] = await until(() => page.evaluate((n) => window.__downloads.slice(n), count), (d) => d.length === 1, 'a download');
  return download;
}

for (const engine of ['chromium', 'firefox']) {
  test(`the player's cities out and in, in ${engine}`, { timeout: 300000 }, async (t) => {
    const server = await serve(siteDir);
    const dir = mkdtempSync(join(tmpdir(), 'kravit-cities-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    const first = await launch({ engine });
    const second = await launch({ engine });
    t.after(async () => { await first.close(); await second.close(); await server.close(); });
    const shots = natives();
    // The import comes in the middle of the flight: a clock less fast.
    const one = await openWithDownloads(first.browser, engine, server, { timescale: FLYING_CLOCK });
    const own = ['кравитодин', 'новокравит', 'кравитдва'];
    const shippedK = shippedLines(K)[0];

    await t.test('imported while the title flies: counts told, the title untouched', async () => {
      const said = await load(one.page, dir, `${own[0]}\n${shippedK}\r\n\n${own[1]}\n${own[0]}\n`);
      assert.notEqual(sameAs(shots.title)((await screenOf(one.page)).image), null, 'the title landed before the import');
      assert.match(said, /Добавлено городов: 2, уже были в списке: 2\./);
      assertHolds(await storedLines(one.page, K), K, [own[0]], 'IndexedDB');
      assertHolds(await storedLines(one.page, N), N, [own[1]], 'IndexedDB');
      await waitForScreen(one.page, sameAs(shots.title), { what: 'the title after an import', want: shots.title,
        timeout: 120000, dir: 'player-files' });
    });

    await t.test('malformed files refused, nothing added', async () => {
      const before = [await storedLines(one.page, K), await storedLines(one.page, N)];
      const cases = [
        ['not UTF-8', Buffer.from([0x8a, 0xe0, 0xa0, 0xa2, 0x0a]), /не в UTF-8/],
        ['binary', Buffer.from(`${own[2]}\n\x00\x01\x02\n`), /управляющие символы/],
        ['not in the code page', `${own[2]}\n東京\n`, /букв/],
        ['longer than the field', `${own[2]}\nк${'-'.repeat(255)}\n`, /длиннее поля/],
        ['not one city', `${own[2]}\nкравит, юг\n`, /не один город/],
        ['no initial letter', `${own[2]}\nЁлкино\n`, /не с буквы игры/],
        ['huge', `${own[2]}\n`.repeat(20000), /слишком большой/],
      ];
      for (const [name, text, want] of cases) {
        const said = await load(one.page, dir, text);
        assert.match(said, want, `${name}: the page says "${said}"`);
        assert.match(said, /[А-Яа-я]/, name);
      }
      assert.deepEqual([await storedLines(one.page, K), await storedLines(one.page, N)], before, 'a city was added');
    });

    let text;
    await t.test('exported: the cities the player added, one a line', async () => {
      assert.match(await load(one.page, dir, `${own[2]}\n`), /Добавлено городов: 1, уже были в списке: 0\./);
      const download = await exported(one.page);
      assert.equal(download.name, 'kravit-cities.txt');
      text = download.text;
      assert.equal(text, `${own[0]}\n${own[2]}\n${own[1]}\n`);
    });

    await t.test('loaded into another profile: added, then listed already', async () => {
      const two = await openWithDownloads(second.browser, engine, server);
      assert.match(await load(two.page, dir, text), /Добавлено городов: 3, уже были в списке: 0\./);
      assert.match(await load(two.page, dir, text), /Добавлено городов: 0, уже были в списке: 3\./);
      assert.equal((await exported(two.page)).text, text);
    });
  });
}
