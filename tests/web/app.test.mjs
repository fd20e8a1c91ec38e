// The site as an app players keep: a loading line while the module comes,
// the page's lines under the picture that never move it, the programs'
// standard error kept on the console, installable by its manifest and
// icons, playable offline after one visit (beside another copy of the site
// on the host, and without a file it can do without), a new version offered
// and never forced, the offer working in any tab, and a way out of full
// screen for fingers.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, createReadStream, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, recordConsole } from './lib/browser.mjs';
import { repoRoot } from './lib/native.mjs';
import { decodePng } from './lib/png.mjs';
import { serve } from './lib/serve.mjs';
import { FAST_CLOCK, pageUrl, siteDir, within } from './lib/setup.mjs';

const PICTURE_TIMEOUT = 60000;
const LIMIT = { timeout: 300000 }; // a test that hangs fails instead
const firstPicture = (page) => page.waitForFunction(() => window.kravit.firstPictureAt !== undefined,
  { timeout: PICTURE_TIMEOUT });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const withSaid = (said) => (e) => { e.message += said.length ? `\npage said:\n${said.join('\n')}` : ''; throw e; };

// A copy of the site in a directory of the test's own, to change and stop.
function siteCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'kravit-site-'));
  cpSync(siteDir, dir, { recursive: true });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// The site over a slow line: every file in small pieces, far apart, so that
// the module's downloads last long enough to be watched.
async function slowServer(dir, { bytesPerStep = 16384, stepMs = 60 } = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
    '.json': 'application/json', '.png': 'image/png' };
  const server = createServer(async (request, response) => {
    const path = join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let size;
    try { size = statSync(path).size; } catch { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream',
      'Content-Length': size, 'Cache-Control': 'no-store' });
    for await (const piece of createReadStream(path, { highWaterMark: bytesPerStep })) {
      if (response.destroyed) return;
      response.write(piece);
      await sleep(stepMs);
    }
    response.end();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }),
  };
}

// What the loading line shows, from the document's very start.
function watchLoading() {
  window.kravitLoadingSeen = [];
  const note = () => {
    const line = document.getElementById('loading');
    if (!line) return;
    const seen = window.kravitLoadingSeen;
    const now = { text: line.textContent, shown: !line.hidden && line.getClientRects().length > 0,
      pictured: window.kravit?.firstPictureAt !== undefined };
    const last = seen[seen.length - 1];
    if (!last || last.text !== now.text || last.shown !== now.shown || last.pictured !== now.pictured) seen.push(now);
  };
  new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
}

const engines = ['chromium', 'firefox'];

for (const engine of engines) describe(`${engine}: loading, lines and the console`, LIMIT, () => {
  let browser;
  before(async () => { browser = await launch({ engine }); });
  after(async () => { await browser?.close(); });

  test(`${engine}: the loading line counts the downloads and goes at the first picture`, async () => {
    const server = await slowServer(siteDir);
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    try {
      await page.evaluateOnNewDocument(watchLoading);
      await page.goto(pageUrl(server.url), { waitUntil: 'domcontentloaded' });
      await firstPicture(page).catch(withSaid(said));
      await page.waitForFunction(() => document.getElementById('loading').hidden, { timeout: 5000 })
        .catch(withSaid(said));
      const seen = await page.evaluate(() => window.kravitLoadingSeen);
      const before = seen.filter((s) => !s.pictured);
      const shares = before.map((s) => /(\d+) %/.exec(s.text)).filter(Boolean).map((m) => Number(m[1]));
      assert.ok(before.length && before.every((s) => s.shown), `the line hidden before the picture: ${JSON.stringify(seen)}`);
      assert.ok(new Set(shares).size >= 3, `too few steps of the download shown: ${JSON.stringify(seen)}`);
      assert.deepEqual(shares, [...shares].sort((a, b) => a - b), 'the share went back');
      assert.ok(shares.every((s) => s >= 0 && s <= 99), `shares ${shares}`);
      assert.ok(seen.every((s) => /^(Загрузка игры…( \d+ %)?|Запуск игры…)$/.test(s.text)), JSON.stringify(seen));
      assert.ok(seen.at(-1).pictured && !seen.at(-1).shown, `the line stays: ${JSON.stringify(seen.at(-1))}`);
    } finally {
      await page.close();
      await server.close();
    }
  });

  test(`${engine}: the programs' standard error is the console's, not the page's`, async () => {
    const server = await serve(siteDir);
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    try {
      const script = readFileSync(join(import.meta.dirname, 'scripts', 'lost.txt'), 'utf8');
      await page.goto(pageUrl(server.url, { script, clock: '09:30:15' }), { waitUntil: 'load' });
      await within(180000, page.evaluate(() => window.kravit.done), 'window.kravit.done').catch(withSaid(said));
      const errors = await page.evaluate(() => window.kravit.errors);
      assert.ok(errors.includes('lost.exe: not found'), `kravit.errors is ${JSON.stringify(errors)}`);
      assert.ok(said.some((l) => /^console\.error: lost\.exe: not found$/.test(l)), said.join('\n'));
      const text = await page.evaluate(() => document.body.innerText);
      assert.ok(!text.includes('not found'), `the page shows: ${text}`);
    } finally {
      await page.close();
      await server.close();
    }
  });
});

describe('chromium: the picture stays where it is on a phone', LIMIT, () => {
  let browser, server;
  before(async () => { browser = await launch(); server = await serve(siteDir); });
  after(async () => { await browser?.close(); await server?.close(); });

  const phones = [
    { name: 'portrait', width: 390, height: 844 },
    { name: 'landscape', width: 844, height: 390 },
  ];
  // What may appear under the picture once it is there.
  const changes = [
    ['a long line said', () => window.kravitPageParts.say(
      'Браузер не сохранил города: после перезагрузки их не будет. Проверьте место на устройстве.')],
    ['the game over line', () => window.kravitPageParts.say('Игра окончена. Обновите страницу, чтобы сыграть снова.')],
    ['a new version offered', () => { document.getElementById('update')?.removeAttribute('hidden'); }],
    ['everything gone', () => {
      window.kravitPageParts.say('');
      document.getElementById('update')?.setAttribute('hidden', '');
    }],
  ];
  const boxes = () => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    return { picture: box('picture'), keys: box('touch-keys'), tools: box('tools') };
  };

  for (const phone of phones) test(`a phone, ${phone.name}: lines said leave the picture and the keys alone`, async () => {
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    try {
      await page.emulate({
        viewport: { width: phone.width, height: phone.height, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
          isLandscape: phone.width > phone.height },
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36',
      });
      await page.goto(pageUrl(server.url), { waitUntil: 'load' });
      await firstPicture(page).catch(withSaid(said));
      await page.waitForFunction(() => document.getElementById('loading')?.hidden !== false, { timeout: 5000 });
      assert.equal(await page.evaluate(() => document.getElementById('touch-keys').hidden), false, 'no touch row');
      await sleep(300); // the picture placed by its first resize
      const start = await page.evaluate(boxes);
      assert.ok(start.picture.width > 100 && start.picture.height > 75, `a picture of ${JSON.stringify(start.picture)}`);
      for (const [what, change] of changes) {
        await page.evaluate(change);
        await sleep(200);
        assert.deepEqual(await page.evaluate(boxes), start, `${what} moved the page`);
      }
      // The line said is there to be read, in the page's own row.
      await page.evaluate(changes[1][1]);
      const line = await page.evaluate(() => {
        const r = document.getElementById('message').getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, text: document.getElementById('message').innerText };
      });
      assert.match(line.text, /Игра окончена/);
      assert.ok(line.top >= start.picture.y + start.picture.height - 1 && line.bottom <= start.keys.y + 1,
        `the line at ${JSON.stringify(line)} is not between the picture and the keys`);
    } finally {
      await page.close();
    }
  });

  test('a phone: full screen has a way out by touch', async () => {
    const page = await browser.browser.newPage();
    try {
      await page.emulate({
        viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
        userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36',
      });
      await page.goto(pageUrl(server.url), { waitUntil: 'load' });
      await firstPicture(page);
      await page.tap('#full-screen');
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
      await page.waitForSelector('#leave-full-screen', { visible: true, timeout: 5000 });
      await page.tap('#leave-full-screen');
      await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
      await page.waitForSelector('#leave-full-screen', { hidden: true, timeout: 5000 });
    } finally {
      await page.close();
    }
  });

  test('a desktop: full screen keeps the picture clear of the touch button', async () => {
    const page = await browser.browser.newPage();
    try {
      await page.goto(pageUrl(server.url), { waitUntil: 'load' });
      await firstPicture(page);
      await page.click('#full-screen');
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
      await sleep(200);
      assert.equal(await page.$$eval('#leave-full-screen', (b) => b.filter((e) => e.getClientRects().length).length), 0);
      await page.evaluate(() => document.exitFullscreen());
    } finally {
      await page.close();
    }
  });
});

// The three icons the manifest names, as Chromium wants them for an install.
const ICONS = [
  { sizes: '192x192', purpose: 'any' },
  { sizes: '512x512', purpose: 'any' },
  { sizes: '512x512', purpose: 'maskable' },
];

describe('chromium: installable', LIMIT, () => {
  let browser, server;
  before(async () => { browser = await launch(); server = await serve(siteDir); });
  after(async () => { await browser?.close(); await server?.close(); });

  test('the manifest, served as JSON, with its fields and icons of the sizes it says', async () => {
    const response = await fetch(`${server.url}manifest.json`);
    assert.equal(response.status, 200);
    assert.match(response.headers.get('content-type'), /^application\/(manifest\+)?json/);
    const manifest = await response.json();
    assert.equal(manifest.lang, 'ru');
    assert.ok(manifest.name && manifest.short_name && manifest.start_url, JSON.stringify(manifest));
    assert.ok(['standalone', 'fullscreen'].includes(manifest.display), manifest.display);
    for (const colour of [manifest.theme_color, manifest.background_color]) assert.match(colour, /^#[0-9a-f]{6}$/i);
    for (const want of ICONS) {
      const icon = manifest.icons.find((i) => i.sizes === want.sizes && (i.purpose ?? 'any').split(' ').includes(want.purpose));
      assert.ok(icon, `no ${want.purpose} icon of ${want.sizes}`);
      assert.equal(icon.type, 'image/png');
      const png = decodePng(Buffer.from(await (await fetch(new URL(icon.src, `${server.url}manifest.json`))).arrayBuffer()));
      assert.equal(`${png.width}x${png.height}`, want.sizes, icon.src);
      if (want.purpose === 'maskable') maskable(png, icon.src);
    }
  });

  test('Chromium finds nothing against an install', async () => {
    const page = await browser.browser.newPage();
    try {
      await page.goto(pageUrl(server.url), { waitUntil: 'load' });
      await firstPicture(page);
      const client = await page.createCDPSession();
      const { url, errors } = await client.send('Page.getAppManifest');
      assert.ok(url.endsWith('/manifest.json'), `the page's manifest: ${url}`);
      assert.deepEqual(errors, []);
      const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
    } finally {
      await page.close();
    }
  });
});

// A maskable icon fills its square, and all but its background lies in the
// safe zone, a circle of 40 % of its side around the centre.
function maskable(png, name) {
  const at = (x, y) => png.rgba.readUInt32BE((y * png.width + x) * 4);
  const background = at(0, 0);
  const centre = png.width / 2, radius = 0.4 * png.width;
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      const p = at(x, y);
      assert.equal(p & 0xff, 0xff, `${name}: a transparent pixel at ${x},${y}`);
      if (p !== background) {
        assert.ok(Math.hypot(x + 0.5 - centre, y + 0.5 - centre) <= radius, `${name}: ${x},${y} outside the safe zone`);
      }
    }
  }
  assert.notEqual(at(centre, centre), background, `${name}: nothing in the middle`);
}

// The site's service worker remade as the build makes it, after a change.
function rebuildWorker(dir) {
  execFileSync('cmake', [`-DSITE=${dir}`, `-DTEMPLATE=${join(repoRoot, 'web/page/sw.js.in')}`,
    '-P', join(repoRoot, 'tools/service_worker.cmake')]);
}
const versionOf = (dir) => /const VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(dir, 'sw.js'), 'utf8'))[1];
const controlled = (page) => page.waitForFunction(
  () => navigator.serviceWorker.controller !== null && window.kravit.firstPictureAt !== undefined,
  { timeout: PICTURE_TIMEOUT });

for (const engine of engines) describe(`${engine}: offline and new versions`, LIMIT, () => {
  let browser, copy, server;
  before(async () => {
    browser = await launch({ engine });
    copy = siteCopy();
    server = await serve(copy.dir);
  });
  after(async () => { await browser?.close(); await server?.close(); copy?.remove(); });

  test(`${engine}: after one visit the game plays with its server stopped`, async () => {
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    try {
      const url = pageUrl(server.url);
      await page.goto(url, { waitUntil: 'load' });
      await controlled(page).catch(withSaid(said));
      await server.close();
      await page.reload({ waitUntil: 'load' });
      await firstPicture(page).catch(withSaid(said));
      assert.equal(await page.evaluate(() => window.kravit.errors.length), 0, said.join('\n'));
      // Scripted pages are the server's alone: with it stopped, none comes.
      const scripted = await page.goto(pageUrl(server.url, { script: 'key Space\n' }), { waitUntil: 'load' })
        .then(() => page.evaluate(() => typeof window.kravit), () => 'not loaded');
      assert.notEqual(scripted, 'object', 'a scripted page came from the offline copy');
    } finally {
      await page.close();
      await server.close();
      server = await serve(copy.dir);
    }
  });

  test(`${engine}: a new version is offered, and taken only when asked`, async () => {
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    // The server's port is new: a new origin, with no worker yet.
    try {
      await page.goto(pageUrl(server.url), { waitUntil: 'load' });
      await controlled(page).catch(withSaid(said));
      assert.equal(await page.$eval('#update', (e) => e.hidden), true, 'a first visit offered a new version');
      const old = versionOf(copy.dir);
      writeFileSync(join(copy.dir, 'web.css'), `${readFileSync(join(copy.dir, 'web.css'), 'utf8')}\n/* changed */\n`);
      rebuildWorker(copy.dir);
      assert.notEqual(versionOf(copy.dir), old, 'a changed file made no new version');

      let navigations = 0;
      page.on('framenavigated', (frame) => { if (frame === page.mainFrame()) ++navigations; });
      await page.reload({ waitUntil: 'load' });
      await page.waitForSelector('#update', { visible: true, timeout: PICTURE_TIMEOUT }).catch(withSaid(said));
      assert.match(await page.$eval('#update', (e) => e.innerText), /новая версия/);
      await page.evaluate(() => { window.kravitStillHere = true; });
      // A registration's jobs run one after another: once a check of the
      // test's own has ended, so has the install of the version found, with
      // the activation that would follow it had it not waited to be asked.
      const versions = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
        return { waiting: registration.waiting?.state ?? 'none', inCharge: navigator.serviceWorker.controller?.state ?? 'none' };
      });
      assert.deepEqual(versions, { waiting: 'installed', inCharge: 'activated' }, 'the new version was taken unasked');
      assert.equal(await page.evaluate(() => window.kravitStillHere), true, 'the page reloaded by itself');
      assert.equal(navigations, 1);
      assert.doesNotMatch(await page.evaluate(() => fetch('web.css').then((r) => r.text())), /changed/,
        'the new version is served before it was asked for');

      await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: PICTURE_TIMEOUT }), page.click('#update-now')]);
      await controlled(page).catch(withSaid(said));
      assert.match(await page.evaluate(() => fetch('web.css').then((r) => r.text())), /changed/);
      assert.equal(await page.$eval('#update', (e) => e.hidden), true);
    } finally {
      await page.close();
    }
  });
});

const changeSite = (dir) => {
  writeFileSync(join(dir, 'web.css'), `${readFileSync(join(dir, 'web.css'), 'utf8')}\n/* changed */\n`);
  rebuildWorker(dir);
};
const servesChanged = (page) => page.evaluate(() => fetch('web.css').then((r) => r.text()).then((t) => t.includes('changed')));
const offered = (page, said) => page.waitForSelector('#update', { visible: true, timeout: PICTURE_TIMEOUT }).catch(withSaid(said));
// A press of the offer that should reload: the page gone and a new one
// there (a mark of the old one lost), or a failure well after any reload
// would have begun.
const RELOAD_TIMEOUT = 20000;
async function pressedToReload(page) {
  await page.bringToFront();
  await page.evaluate(() => { window.kravitBeforeThePress = true; });
  await page.click('#update-now');
  for (let waited = 0; waited < RELOAD_TIMEOUT; waited += 200) {
    await sleep(200);
    const left = await page.evaluate(() => document.readyState === 'complete' && window.kravitBeforeThePress === undefined)
      .catch(() => false); // mid-navigation
    if (left) return;
  }
  throw new Error(`the press did not reload the page within ${RELOAD_TIMEOUT / 1000} s`);
}

for (const engine of engines) describe(`${engine}: the offer of a new version always does what it says`, LIMIT, () => {
  let browser, copy, server;
  before(async () => { browser = await launch({ engine }); });
  after(async () => { await browser?.close(); });
  // A site of its own for each test, on a port (an origin) of its own.
  const fresh = async () => { copy = siteCopy(); server = await serve(copy.dir); };
  const done = async () => { await server?.close(); copy?.remove(); };

  test(`${engine}: taken in one tab, the other tab's offer reloads it into the new version`, async () => {
    await fresh();
    // A tab behind another draws nothing, and the page looks for a new
    // version only once it has drawn: each is in front for its visit.
    const tabs = [], said = [];
    const open = async () => {
      const tab = await browser.browser.newPage();
      tabs.push(tab);
      said.push(recordConsole(tab));
      await tab.goto(pageUrl(server.url), { waitUntil: 'load' });
      return tab;
    };
    try {
      await open();
      await controlled(tabs[0]).catch(withSaid(said[0]));
      changeSite(copy.dir);
      await tabs[0].reload({ waitUntil: 'load' });
      await offered(tabs[0], said[0]);
      await offered(await open(), said[1]);
      await pressedToReload(tabs[1]).catch(withSaid(said[1]));
      await controlled(tabs[1]);
      assert.equal(await servesChanged(tabs[1]), true, 'the tab that asked has the old version');
      // The first tab still runs the old page, with the new version in charge.
      await tabs[0].bringToFront();
      assert.equal(await tabs[0].$eval('#update', (e) => e.hidden), false);
      await pressedToReload(tabs[0]).catch(withSaid(said[0]));
      await controlled(tabs[0]);
      assert.equal(await servesChanged(tabs[0]), true);
      assert.equal(await tabs[0].$eval('#update', (e) => e.hidden), true, 'the new version offers itself');
    } finally {
      for (const tab of tabs) await tab.close();
      await done();
    }
  });

  test(`${engine}: mid-game, a reload the player refused is asked again at the next press`, async () => {
    await fresh();
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    const dialogs = [];
    let stay = true;
    page.on('dialog', (d) => {
      dialogs.push(d.type());
      (stay ? d.dismiss() : d.accept()).catch(() => {});
    });
    const dialogCount = async (n) => {
      for (let i = 0; i < RELOAD_TIMEOUT / 100 && dialogs.length < n; ++i) await sleep(100);
      assert.deepEqual(dialogs, Array(n).fill('beforeunload'), 'the reload was not asked about');
    };
    try {
      await page.goto(pageUrl(server.url, { timescale: FAST_CLOCK }), { waitUntil: 'load' });
      await controlled(page).catch(withSaid(said));
      changeSite(copy.dir);
      await page.reload({ waitUntil: 'load' });
      await offered(page, said);
      // Into a game: the menu, then «Игра».
      await page.keyboard.press(engine === 'firefox' ? ' ' : 'Space');
      await page.waitForFunction(() => document.getElementById('rows').innerText.includes('Добавить город'),
        { timeout: PICTURE_TIMEOUT }).catch(withSaid(said));
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => Module.kravitWeb.gameInProgress, { timeout: 30000 }).catch(withSaid(said));
      await page.evaluate(() => { window.kravitStillHere = true; });

      await page.click('#update-now');
      await dialogCount(1);
      assert.equal(await page.evaluate(() => window.kravitStillHere), true, 'the game was left unasked');
      // Pressed again, it asks again; let go, the page is the new version.
      // Firefox's driver accepts such a question without the leave going
      // on: there, the question asked again is what is seen.
      if (engine === 'firefox') {
        await page.click('#update-now');
        await dialogCount(2);
        return;
      }
      stay = false;
      await pressedToReload(page).catch(withSaid(said));
      await dialogCount(2);
      await controlled(page);
      assert.equal(await servesChanged(page), true);
    } finally {
      await page.close();
      await done();
    }
  });
});

// How the site's own worker ended its install: 'activated' or 'redundant'.
const installOutcome = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.register('sw.js');
  const worker = registration.installing ?? registration.waiting ?? registration.active;
  while (!['activated', 'redundant'].includes(worker.state)) {
    await new Promise((r) => worker.addEventListener('statechange', r, { once: true }));
  }
  return worker.state;
});

// The site with one of its files answering 404 (the worker still names
// it): the offline copy is kept when the game can play without the file.
const missingFiles = [
  { file: 'icon-512.png', outcome: 'activated' },
  { file: 'web.css', outcome: 'redundant' },
];

for (const engine of engines) describe(`${engine}: a file missing from the server at the install`, LIMIT, () => {
  for (const { file, outcome } of missingFiles) test(`${engine}: ${file} missing: ${outcome === 'activated' ? 'plays offline without it' : 'no offline copy'}`, async () => {
    const copy = siteCopy();
    rmSync(join(copy.dir, file));
    let server = await serve(copy.dir);
    const browser = await launch({ engine });
    // The worker's console: Chromium's driver gives it; Firefox's does not.
    const workerSaid = [];
    browser.browser.on('targetcreated', async (target) => {
      if (target.type() !== 'service_worker') return;
      (await target.worker())?.on('console', (m) => workerSaid.push(`${m.type()}: ${m.text()}`));
    });
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    try {
      await page.goto(pageUrl(server.url), { waitUntil: 'load' });
      await firstPicture(page).catch(withSaid(said));
      assert.equal(await installOutcome(page), outcome, `${file} missing: ${workerSaid.join('\n')}`);
      if (engine === 'chromium') {
        const url = `${server.url}${file}`;
        const warned = workerSaid.filter((l) => l.startsWith('warn') && l.includes(url));
        assert.equal(warned.length, 1, `the worker said:\n${workerSaid.join('\n')}`);
        assert.match(warned[0], /\b404\b/);
      }
      if (outcome !== 'activated') return;
      await server.close();
      await page.reload({ waitUntil: 'load' });
      await firstPicture(page).catch(withSaid(said));
      assert.equal(await page.evaluate(() => window.kravit.errors.length), 0, said.join('\n'));
    } finally {
      await page.close();
      await browser.close();
      await server.close();
      copy.remove();
    }
  });
});

// Two copies of the site on one host, each under a path of its own.
const COPIES = ['games/kravit', 'games/kravit-beta'];

for (const engine of engines) describe(`${engine}: two copies of the site on one host`, LIMIT, () => {
  test(`${engine}: a new version of one leaves the other's offline copy alone`, async () => {
    const root = mkdtempSync(join(tmpdir(), 'kravit-sites-'));
    for (const path of COPIES) cpSync(siteDir, join(root, path), { recursive: true });
    const server = await serve(root);
    const at = (path) => pageUrl(`${server.url}${path}/`);
    const browser = await launch({ engine });
    const page = await browser.browser.newPage();
    const said = recordConsole(page);
    try {
      for (const path of COPIES) {
        await page.goto(at(path), { waitUntil: 'load' });
        await controlled(page).catch(withSaid(said));
      }
      // Caches as the site named them before it named them by its path,
      // one for all copies at a version: the copy that changes takes its
      // own files out, and a cache left empty goes.
      const LEGACY = { 'kravit-0000000000000000': COPIES, 'kravit-0000000000000001': [COPIES[1]] };
      const legacy = () => page.evaluate((names) => Promise.all(names.map((name) => caches.has(name).then((has) => has &&
        caches.open(name).then((c) => c.keys()).then((keys) => keys.map((r) => new URL(r.url).pathname))))),
      Object.keys(LEGACY));
      await page.evaluate(async (caching) => {
        for (const [name, paths] of Object.entries(caching)) {
          const cache = await caches.open(name);
          for (const path of paths) await cache.put(new URL(`/${path}/index.html`, location.href), new Response('old'));
        }
      }, LEGACY);
      const before = await page.evaluate(() => caches.keys());

      changeSite(join(root, COPIES[1]));
      await page.reload({ waitUntil: 'load' });
      await offered(page, said);
      await pressedToReload(page).catch(withSaid(said));
      await controlled(page);
      assert.equal(await servesChanged(page), true);

      await server.close();
      for (const path of COPIES) {
        await page.goto(at(path), { waitUntil: 'load' }).catch(withSaid(said));
        await firstPicture(page).catch(withSaid(said));
        assert.equal(await page.evaluate(() => window.kravit.errors.length), 0, `${path}: ${said.join('\n')}`);
      }
      // The changed copy's old version is gone, and nothing else.
      const kept = await page.evaluate(() => caches.keys());
      assert.equal(kept.length, before.length - 1, `caches before: ${before}; after: ${kept}`);
      assert.deepEqual(await legacy(), [[`/${COPIES[0]}/index.html`], false], 'the old caches');
    } finally {
      await page.close();
      await browser.close();
      await server.close();
      rmSync(root, { recursive: true, force: true });
    }
  });
});
