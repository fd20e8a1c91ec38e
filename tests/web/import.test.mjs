// The player's text of cities loaded through the page's own file input:
// the letter files it leaves are byte for byte what the game's adding
// screen leaves for the same cities typed one by one (the native game, on
// the same starting files); it is stored whole, in one transaction, so a
// tab closed meanwhile keeps none of it or all; a slow one is told while
// it works; names that only look like the game's cities are refused with
// their line; and the browser's word on keeping the files stays beside
// the import's own line.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { launch } from './lib/browser.mjs';
import { NativeRun, repoRoot } from './lib/native.mjs';
import { openPlayer, shippedLines, started, storedBytes, storedLines, until } from './lib/player_pages.mjs';
import { serve } from './lib/serve.mjs';
import { nativeBin, siteDir } from './lib/setup.mjs';

const K = 'кp.dat', N = 'нp.dat', J = 'йp.dat';
const message = (page) => page.evaluate(() => document.getElementById('message').textContent);

// Puts `bytes` in IndexedDB as the player's `name`, then reloads: the game
// starts on it.
async function seed(page, name, bytes) {
  await page.evaluate((key, bytes) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/player');
    opening.onsuccess = () => {
      const tx = opening.result.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: new Uint8Array(bytes) }, key);
      tx.oncomplete = () => { opening.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    opening.onerror = () => reject(opening.error);
  }), `/player/${name}`, [...bytes]);
  await page.reload({ waitUntil: 'load' });
  await started(page);
}

// Loads `text` through the page's file input; every line the page said
// until the import's own, which is returned last.
async function load(page, dir, text, name = 'cities.txt') {
  const path = join(dir, name);
  writeFileSync(path, text);
  await page.evaluate(() => {
    const m = document.getElementById('message');
    m.textContent = '';
    window.__said = [];
    window.__sayings?.disconnect();
    window.__sayings = new MutationObserver(() => window.__said.push(m.textContent));
    window.__sayings.observe(m, { childList: true, characterData: true, subtree: true });
  });
  const input = await page.$('input[type=file]');
  await input.uploadFile(path);
  await until(() => message(page), (m) => /Добавлено|Ничего не загружено|не загружены|слишком/.test(m), `what the page says of ${name}`, 120000);
  return page.evaluate(() => window.__said.filter((l) => l !== ''));
}

async function site(t, engine) {
  const server = await serve(siteDir);
  const browser = await launch({ engine });
  const dir = mkdtempSync(join(tmpdir(), 'kravit-import-'));
  t.after(async () => { await browser.close(); await server.close(); rmSync(dir, { recursive: true, force: true }); });
  return { server, browser, dir };
}

const cp866Of = (text) => Buffer.from([...text].map((c) => {
  const a = 'абвгдежзийклмноп'.indexOf(c), b = 'рстуфхцчшщъыьэюя'.indexOf(c);
  if (a >= 0) return 0xa0 + a;
  if (b >= 0) return 0xe0 + b;
  assert.ok(c.charCodeAt(0) < 0x80, c);
  return c.charCodeAt(0);
}));

// кp.dat as a player may have it: the shipped lines, one more, a 1Ah and a
// line behind it the game does not see (and its append goes over).
const shippedK = readFileSync(join(repoRoot, 'data', K));
const startK = Buffer.concat([shippedK, cp866Of('кравитов\r\n'), Buffer.from([0x1a]), cp866Of('кравитодин\r\n')]);
// Listed, new behind the marker, new in two more files, twice, with all
// three line ends; й written as и and a combining breve.
const fixture = [
  [shippedLines(K)[0], '\n'], ['кравитодин', '\r\n'], ['новокравит', '\r'], ['кравитодин', '\n'],
  ['йкравит', '\n'], ['кравит два', '\r\n'], ['кравитов', '\n'], ['новокравит', '\n'],
];
const fixtureText = fixture.map(([city, end]) => city.replace('й', 'и\u0306') + end).join('');

// The fixture's cities typed on the native game's adding screen, on the
// same кp.dat: the letter files it leaves.
function typedOneByOne() {
  const run = new NativeRun(nativeBin);
  try {
    writeFileSync(join(run.directory, K), startK);
    const files = () => Object.fromEntries([K, N, J].map((n) => [n, readFileSync(join(run.directory, n))]));
    const seen = new Set(linesBefore());
    const keys = ['wait 490', 'key Space', 'key Down', 'key Down', 'key Enter'];
    for (const [city] of fixture) {
      keys.push(`type ${city}`, 'key Enter');
      if (seen.has(city)) keys.push('key Space');
      else keys.push('type д', 'key Enter');
      seen.add(city);
    }
    const r = run.run([...keys, ''].join('\n'));
    assert.equal(r.status, 0, r.stderr);
    return files();
  } finally {
    run.remove();
  }
}
// The lines the game reads of the starting files: up to the 1Ah.
const linesBefore = () => [...shippedLines(K), 'кравитов', ...shippedLines(N), ...shippedLines(J)];

for (const engine of ['chromium', 'firefox']) {
  test(`an import leaves the bytes the adding screen leaves, in one store, in ${engine}`, { timeout: 240000 }, async (t) => {
    const { server, browser, dir } = await site(t, engine);
    const want = typedOneByOne();
    const { page } = await openPlayer(browser.browser, engine, server, { persist: true });
    await started(page);
    await seed(page, K, startK);
    const stores = await page.evaluate(() => window.__idb.stores);
    const puts = await page.evaluate(() => window.__idb.puts.length);
    const said = await load(page, dir, fixtureText);
    const added = fixture.filter(([city], i) => !linesBefore().includes(city) && fixture.findIndex(([c]) => c === city) === i).length;
    assert.match(said.at(-1), new RegExp(`Добавлено городов: ${added}, уже были в списке: ${fixture.length - added}\\.`));
    for (const name of [K, N, J]) {
      assert.deepEqual(await storedBytes(page, name), want[name], `${name} in IndexedDB`);
      assert.deepEqual(Buffer.from(await page.evaluate((p) => Array.from(Module.FS.readFile(p)), `/player/${name}`)),
        want[name], `${name} in the page`);
    }
    // Whole: one read-write transaction, which put the three files.
    assert.equal(await page.evaluate(() => window.__idb.stores), stores + 1, 'the import stored more than once');
    assert.deepEqual((await page.evaluate((n) => window.__idb.puts.slice(n), puts)).sort(),
      [K, N, J].map((n) => `/player/${n}`).sort());
  });

  test(`a tab closed during an import keeps none of it or all, in ${engine}`, { timeout: 240000 }, async (t) => {
    const { server, browser, dir } = await site(t, engine);
    const cities = ['кравитодин', 'кравитдва', 'новокравит', 'кравиттри'];
    const { page } = await openPlayer(browser.browser, engine, server, { persist: true });
    await started(page);
    // The site's lock is given once more, then never: a store that needs
    // it again waits until the tab is closed.
    await page.evaluate(() => {
      const request = navigator.locks.request.bind(navigator.locks);
      let given = 0;
      navigator.locks.request = (name, body) => (given++ === 0 ? request(name, body) : new Promise(() => {}));
    });
    const path = join(dir, 'cities.txt');
    writeFileSync(path, cities.join('\n') + '\n');
    await (await page.$('input[type=file]')).uploadFile(path);
    await new Promise((r) => setTimeout(r, 3000));
    await page.close();
    const again = await browser.browser.newPage();
    await again.goto(`${server.url}index.html`, { waitUntil: 'load' });
    await started(again);
    const stored = [...(await storedLines(again, K)), ...(await storedLines(again, N))].filter((c) => cities.includes(c));
    assert.ok(stored.length === 0 || stored.length === cities.length, `stored ${stored.length} of ${cities.length}: ${stored.join(', ')}`);
  });

  test(`a slow import is told while it works, in ${engine}`, { timeout: 240000 }, async (t) => {
    const { server, browser, dir } = await site(t, engine);
    const { page } = await openPlayer(browser.browser, engine, server, { persist: true });
    await started(page);
    // Another tab of the site holds the lock 3 s.
    const other = await browser.browser.newPage();
    await other.goto(`${server.url}web.css`);
    await other.evaluate(() => new Promise((held) => {
      navigator.locks.request('kravit-player-files', () => { held(); return new Promise((r) => setTimeout(r, 3000)); });
    }));
    const said = await load(page, dir, 'кравитодин\n');
    assert.ok(said.slice(0, -1).some((l) => l.includes('Загружаю')), `said: ${JSON.stringify(said)}`);
    assert.match(said.at(-1), /^Добавлено городов: 1, уже были в списке: 0\.$/);
  });
}

test('look-alikes are refused with their line; composed letters and bare CR ends are taken', { timeout: 240000 }, async (t) => {
  const { server, browser, dir } = await site(t, 'chromium');
  const { page } = await openPlayer(browser.browser, 'chromium', server, { persist: true });
  await started(page);
  const refused = [
    ['Latin a', 'казань\nкaзань\n', /В строке 2 латинские буквы/],
    ['Latin o and a', 'мoсквa\n', /В строке 1 латинские буквы/],
    ['a trailing blank', 'кравитодин\nказань \n', /В строке 2 пробел в конце/],
    ['a no-break space', 'кра\u00a0вит\n', /В строке 1 неразрывный пробел/],
    ['capitals', 'кАЗАНЬ\n', /В строке 1 заглавные буквы/],
  ];
  for (const [name, text, want] of refused) {
    const said = await load(page, dir, text);
    assert.match(said.at(-1), want, `${name}: ${said.at(-1)}`);
    assert.match(said.at(-1), /Ничего не загружено/, name);
  }
  assert.deepEqual(await storedLines(page, K), shippedLines(K), 'a refused file added a city');
  const said = await load(page, dir, 'ки\u0306равит\rновокравит\rкравитодин');
  assert.match(said.at(-1), /Добавлено городов: 3, уже были в списке: 0\./);
  assert.ok((await storedLines(page, K)).includes('кйравит'), 'the composed й');
});

test('the browser\'s word on keeping the files stays beside the import\'s line', { timeout: 240000 }, async (t) => {
  const { server, browser, dir } = await site(t, 'chromium');
  // The browser will not promise to keep the files.
  const { page } = await openPlayer(browser.browser, 'chromium', server, { persist: false });
  await started(page);
  await load(page, dir, 'кравитодин\n');
  const both = await until(() => message(page), (m) => m.includes('может удалить') && m.includes('Добавлено городов: 1'),
    'both lines shown', 10000).catch(async (e) => { e.message += ` — shown: ${await message(page)}`; throw e; });
  // Still both a while later.
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await message(page), both);
});
