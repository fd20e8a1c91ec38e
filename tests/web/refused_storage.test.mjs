// The player's files where the browser keeps none, or keeps them damaged:
// the game plays all the same. With site data blocked (or no IndexedDB)
// the visit has the page's own files, the player told that added cities
// will not outlive it; a damaged record is skipped, told, and the shipped
// file used and stored in its place; an IndexedDB that never answers holds
// the game no longer than a deadline.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { launch, recordConsole } from './lib/browser.mjs';
import { textInserter } from './lib/keys.mjs';
import { repoRoot } from './lib/native.mjs';
import { nativeScreens, pageLines, shippedLines, started, storedLines, until } from './lib/player_pages.mjs';
import { plant, plantHere, refusals, storedRecord } from './lib/refused_storage.mjs';
import { sameAs, screenOf, waitForScreen } from './lib/screen.mjs';
import { serve } from './lib/serve.mjs';
import { FAST_CLOCK, nativeBin, pageUrl, siteDir, within } from './lib/setup.mjs';
import { chainedSteps } from './lib/steps.mjs';

const K = 'кp.dat', N = 'нp.dat';
const city = 'кравитодин', second = 'кравитдва';
for (const c of [city, second]) assert.ok(!shippedLines(K).includes(c), `${c} is shipped`);
let native;
const natives = () => (native ??= nativeScreens(nativeBin, [city]));

const message = (page) => page.evaluate(() => document.getElementById('message').textContent);
const REFUSED = /Браузер не даёт хранить города: добавленные пропадут после перезагрузки\./;

// The live game at its menu: Space until the title gives way to it. Only
// the last look, when the menu never came, keeps its pictures.
async function toMenu(page, shots) {
  const menu = sameAs(shots.menu);
  const end = Date.now() + 90000;
  while (Date.now() < end) {
    await page.keyboard.press(' ');
    for (const pressed = Date.now(); Date.now() - pressed < 1500;) {
      if (menu((await screenOf(page)).image) === null) return;
      await new Promise((r) => setTimeout(r, 150));
    }
  }
  await waitForScreen(page, menu, { what: 'the menu', want: shots.menu, timeout: 0, dir: 'refused-storage' });
}

async function openGame(browser, server, prepare) {
  const page = await browser.newPage();
  const said = recordConsole(page);
  if (prepare) await prepare(page);
  // Downloads kept as text, for the cities saved.
  await page.evaluateOnNewDocument(() => {
    window.__downloads = [];
    HTMLAnchorElement.prototype.click = function() {
      const link = this;
      fetch(link.href).then((r) => r.text()).then((text) => window.__downloads.push({ name: link.download, text }));
    };
  });
  // The game past its title is what is tested here: its clock fast.
  await page.goto(pageUrl(server.url, { timescale: FAST_CLOCK }), { waitUntil: 'load' });
  return { page, said };
}

for (const refusal of refusals) {
  test(`${refusal.name}: the game plays for the visit`, { timeout: 300000 }, async (t) => {
    const server = await serve(siteDir);
    const { browser, close } = await refusal.launch();
    t.after(async () => { await close(); await server.close(); });
    const shots = natives();
    const { page, said } = await openGame(browser, server, refusal.prepare);
    const insert = await textInserter(page, refusal.engine);
    const step = chainedSteps(t, said);
    const screen = (name, what) => waitForScreen(page, sameAs(shots[name]),
      { what, want: shots[name], dir: 'refused-storage' });

    await step('the menu, and the player told under the picture', async () => {
      await started(page);
      await toMenu(page, shots);
      assert.match(await message(page), REFUSED);
      assert.equal(await page.evaluate(() => Module.kravitFiles.kept()), false);
    });

    await step('a city added is in the game for the visit', async () => {
      for (const key of ['ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
      await screen('asked', 'the adding screen');
      for (const text of [city, 'д', city]) {
        await insert(text);
        await page.keyboard.press('Enter');
      }
      await screen('listed-0', `${city} listed`);
      assert.deepEqual((await pageLines(page, K)).slice(shippedLines(K).length), [city]);
    });

    await step('the cities saved from the page', async () => {
      await page.keyboard.press(' ');
      await insert(second);
      await page.keyboard.press('Enter');
      await until(() => pageLines(page, K), (l) => l.includes(second), `${second} added`);
      await page.click('#export-cities');
      const [download] = await until(() => page.evaluate(() => window.__downloads), (d) => d.length === 1, 'a download');
      assert.equal(download.text, `${city}\n${second}\n`);
    });

    await step('the game left as ever: done resolves', async () => {
      await page.focus('#keys');
      await insert('н');
      await page.keyboard.press('Enter');
      await screen('menu', 'the menu again');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      assert.equal(await within(30000, page.evaluate(() => window.kravit.done), 'kravit.done'), 0);
    });
  });
}

// A record for each way one can be damaged, and one sound (нp.dat, with a
// city of its own): the sound one is read, each damaged one skipped.
const shippedBytes = (name) => [...readFileSync(join(repoRoot, 'data', name))];
const crlf = [0x0d, 0x0a];
const ownN = 'новокравит';
const ownNBytes = [0xad, 0xae, 0xa2, 0xae, 0xaa, 0xe0, 0xa0, 0xa2, 0xa8, 0xe2]; // новокравит in CP866
const damaged = [
  ['its time not a date', K, { timestamp: 1700000000000, mode: 33206, contents: { bytes: shippedBytes(K) } }],
  ['its contents not bytes', 'аp.dat', { timestamp: 'now', mode: 33206, contents: 'кравит' }],
  ['its contents numbers', 'бp.dat', { timestamp: 'now', mode: 33206, contents: [1, 2, 3] }],
  ['no mode', 'вp.dat', { timestamp: 'now', contents: { bytes: shippedBytes('вp.dat') } }],
  ['a directory\'s mode', 'гp.dat', { timestamp: 'now', mode: 16877, contents: { bytes: shippedBytes('гp.dat') } }],
];

test('damaged records in IndexedDB: skipped, told, the shipped files used', { timeout: 300000 }, async (t) => {
  const server = await serve(siteDir);
  const { browser, close } = await launch();
  t.after(async () => { await close(); await server.close(); });
  const shots = natives();
  await plant(browser, `${server.url}web.css`, [
    ...damaged.map(([, name, record]) => ({ key: `/player/${name}`, ...record })),
    { key: `/player/${N}`, timestamp: 'now', mode: 33206, contents: { bytes: [...shippedBytes(N), ...ownNBytes, ...crlf] } },
  ]);
  const { page, said } = await openGame(browser, server);
  const insert = await textInserter(page, 'chromium');
  const step = chainedSteps(t, said);

  await step('the menu, each damaged file named under the picture', async () => {
    await started(page);
    await toMenu(page, shots);
    const line = await message(page);
    assert.match(line, /^Повреждённые файлы в браузере пропущены, взяты файлы игры: /);
    for (const [why, name] of damaged) assert.ok(line.includes(name), `${why}: ${name} not named in "${line}"`);
    assert.ok(!line.includes(N), `the sound ${N} named in "${line}"`);
  });

  await step('the shipped files in the page, and stored in place of the damaged', async () => {
    for (const [why, name] of damaged) {
      assert.deepEqual(await pageLines(page, name), shippedLines(name), `${why}: the page's ${name}`);
      await until(() => storedRecord(page, `/player/${name}`), (r) => r?.date && r.bytes && (r.mode & 0o170000) === 0o100000,
        `${why}: a sound ${name} stored`);
      assert.deepEqual(await storedLines(page, name), shippedLines(name), `${why}: the stored ${name}`);
    }
    assert.deepEqual((await pageLines(page, N)).slice(shippedLines(N).length), [ownN], 'the sound record read');
  });

  await step('a city added after is stored', async () => {
    for (const key of ['ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
    await waitForScreen(page, sameAs(shots.asked), { what: 'the adding screen', want: shots.asked, dir: 'refused-storage' });
    await insert(city);
    await page.keyboard.press('Enter');
    await until(() => storedLines(page, K), (l) => l?.includes(city), `${city} stored`);
    assert.deepEqual((await storedLines(page, K)).slice(shippedLines(K).length), [city]);
  });

  await step('a record damaged while the game plays: the page\'s copy kept and stored', async () => {
    await page.evaluate(plantHere, [{ key: `/player/${N}`, timestamp: 'yesterday', mode: 33206, contents: { bytes: [0x41] } }]);
    // Told it changed, as another tab would tell it.
    await page.evaluate(() => new BroadcastChannel('kravit-player-files').postMessage({ paths: ['/player/нp.dat'] }));
    const result = await within(20000, page.evaluate(() =>
      Module.kravitFiles.importCities(new TextEncoder().encode('новокравитдва\n'))), 'the import');
    assert.deepEqual(result, { fault: 0, line: 0, added: 1, listed: 0 });
    assert.match(await message(page), new RegExp(N));
    assert.deepEqual((await storedLines(page, N)).slice(shippedLines(N).length), [ownN, 'новокравитдва']);
  });
});

test('an IndexedDB that never answers holds the game only to a deadline', { timeout: 120000 }, async (t) => {
  const server = await serve(siteDir);
  const { browser, close } = await launch();
  t.after(async () => { await close(); await server.close(); });
  const { page } = await openGame(browser, server);
  await started(page);
  // Every transaction from now on takes its requests and says nothing.
  await page.evaluate(() => {
    const silent = () => ({});
    const store = { get: silent, put: silent, delete: silent };
    IDBDatabase.prototype.transaction = () => ({ objectStore: () => store, abort() {} });
  });
  const result = await within(20000, page.evaluate(() =>
    Module.kravitFiles.importCities(new TextEncoder().encode(`${'кравитодин'}\n`))), 'the import');
  assert.deepEqual(result, { fault: 0, line: 0, added: 1, listed: 0 });
  assert.match(await message(page), /Браузер не сохранил города: после перезагрузки их не будет\./);
  assert.ok((await pageLines(page, K)).includes(city), 'the city kept in the page');
});

// A database that never opens (a browser stuck on its storage, or virtual
// time that never lets it finish): the page says what the game waits for,
// and at the deadline the game plays on the page's own files.
test('an IndexedDB that never opens: the page says what the game waits for', { timeout: 120000 }, async (t) => {
  const server = await serve(siteDir);
  const { browser, close } = await launch();
  t.after(async () => { await close(); await server.close(); });
  const shots = natives();
  const { page } = await openGame(browser, server, (p) => p.evaluateOnNewDocument(() => {
    IDBFactory.prototype.open = () => ({});
  }));
  await until(() => message(page), (m) => /ждёт, пока браузер откроет хранилище/.test(m), 'the waiting line');
  await started(page);
  await toMenu(page, shots);
  assert.match(await message(page), REFUSED);
});
