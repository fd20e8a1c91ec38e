// A tab that keeps the site's lock over the player's files (paused in the
// debugger inside its store, frozen, or a page that never lets it go)
// holds another tab's city no longer than the lock's deadline: that tab
// says so in its page's line and its game goes on, its city kept for the
// visit. The holder's own city, its store's deadline run out meanwhile, is
// stored once the holder runs again, and the lock is free after it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launch } from './lib/browser.mjs';
import { runOnce } from './lib/native.mjs';
import { enterCity, another, openPlayer, pageLines, shippedLines, storedLines, toAdding, until } from './lib/player_pages.mjs';
import { sameAs, waitForScreen } from './lib/screen.mjs';
import { serve } from './lib/serve.mjs';
import { nativeBin, siteDir } from './lib/setup.mjs';
import { chainedSteps } from './lib/steps.mjs';

const K = 'кp.dat';
const cities = { a: 'кравитодин', b: 'кравитдва', later: 'кравиттри' };
for (const city of Object.values(cities)) assert.ok(!shippedLines(K).includes(city), `${city} is shipped`);

// The lock's deadline is the page's 5 s; the margin is for a busy machine.
const LINE_WITHIN = 5000 + 15000;
const HELD = /^Города заняты другой вкладкой игры: добавленные здесь пропадут после перезагрузки\.$/;
const message = (page) => page.evaluate(() => document.getElementById('message').textContent);

// The native screens: the title, the menu, the adding screen, and each
// city entered (the question after it).
let native;
function natives() {
  if (native) return native;
  const script = ['wait 490', 'shot title.png', 'key Space', 'shot menu.png', 'key Down', 'key Down', 'key Enter',
    'shot asked.png', ...['a', 'b'].flatMap((who) => [`type ${cities[who]}`, 'key Enter', `shot entered-${who}.png`,
      'type д', 'key Enter']), ''].join('\n');
  const r = runOnce(nativeBin, script);
  assert.equal(r.status, 0, r.stderr);
  native = Object.fromEntries(r.shots.map((s) => [s.name.replace(/\.png$/, ''), s.bytes]));
  return native;
}
const screen = (page, name, what) => waitForScreen(page, sameAs(natives()[name]),
  { what, want: natives()[name], dir: 'lock-wait' });

// A tab in front with a picture drawn (a tab behind draws none), which
// the screen's checks need from their first look.
async function drawn({ page }) {
  await page.bringToFront();
  await page.waitForFunction(() => window.kravit.screenshot() !== '', { timeout: 60000, polling: 100 });
}

// Tab B enters its city while the lock is held elsewhere: the line comes
// by the deadline, the game asks for another city, and takes the answer.
async function waitsOnlyToDeadline(b) {
  const start = Date.now();
  await enterCity(b, cities.b);
  await until(() => message(b.page), (m) => HELD.test(m), 'the held lock told in tab B', LINE_WITHIN);
  const waited = Date.now() - start;
  console.log(`# tab B told of the held lock after ${waited} ms`);
  await screen(b.page, 'entered-b', 'tab B asking for another city');
  assert.ok((await pageLines(b.page, K)).includes(cities.b), 'tab B lost its city for the visit');
  await another(b);
  await screen(b.page, 'asked', 'tab B at the adding screen again');
  return waited;
}

// Ways for tab A to keep the lock in Chromium, each inside its store of a
// city: hold(cdp) resolves once it keeps it, letGo(cdp) lets A run again.
const holds = [
  {
    name: 'paused in the debugger inside its transaction',
    async arm(a) {
      await a.page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function(value, key) {
          if (window.__pauseAt === key) {
            window.__pauseAt = null;
            debugger; // eslint-disable-line no-debugger
          }
          return put.apply(this, arguments);
        };
        window.__pauseAt = '/player/кp.dat';
      });
    },
    async hold(a, cdp) {
      const paused = new Promise((r) => cdp.once('Debugger.paused', r));
      await enterCity(a, cities.a);
      await paused;
    },
    letGo: (cdp) => cdp.send('Debugger.resume'),
    // Its store's deadline ran out in the pause: the refusal told, then taken back.
    told: /^Города всё же сохранены\.$/,
  },
  {
    name: 'frozen while it holds the lock',
    async arm(a) {
      // The lock's holder waits a while before it stores: A is frozen then.
      await a.page.evaluate(() => {
        const request = navigator.locks.request.bind(navigator.locks);
        navigator.locks.request = (name, ...rest) => {
          const body = rest.pop();
          return request(name, ...rest, (lock) => {
            window.__holding = true;
            return new Promise((r) => setTimeout(() => r(body(lock)), 3000));
          });
        };
      });
    },
    async hold(a, cdp) {
      await enterCity(a, cities.a);
      await until(() => a.page.evaluate(() => window.__holding === true), (held) => held, 'tab A holding the lock');
      await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    },
    letGo: (cdp) => cdp.send('Page.setWebLifecycleState', { state: 'active' }),
    // Frozen before its store began: nothing to tell.
    told: /^$/,
  },
];

for (const way of holds) {
  test(`chromium: a tab ${way.name} holds another only to the deadline, and keeps its city`, { timeout: 300000 }, async (t) => {
    const server = await serve(siteDir);
    const browser = await launch();
    t.after(async () => { await browser.close(); await server.close(); });
    const shots = natives();
    const [a, b] = await Promise.all([0, 1].map(() => openPlayer(browser.browser, 'chromium', server, { persist: true })));
    const said = { length: 1, join: (sep) => ['tab A:', ...a.said, 'tab B:', ...b.said].join(sep) };
    const step = chainedSteps(t, said);
    const cdp = await a.page.createCDPSession();
    await cdp.send('Debugger.enable');
    let letGo = false;
    t.after(async () => { if (!letGo) await way.letGo(cdp).catch(() => {}); });

    await step('both tabs at the adding screen; tab A holds the lock in its store', async () => {
      for (const p of [a, b]) {
        await drawn(p);
        await toAdding(p, shots);
      }
      await way.arm(a);
      await way.hold(a, cdp);
    });

    await step('tab B told within the deadline, its game going on', async () => {
      await waitsOnlyToDeadline(b);
    });

    await step('tab A run again: its city stored, the lock free after it', async () => {
      letGo = true;
      await way.letGo(cdp);
      await until(() => storedLines(b.page, K), (l) => l?.includes(cities.a), `tab A's ${cities.a} stored`);
      await screen(a.page, 'entered-a', 'tab A asking for another city');
      await until(() => message(a.page), (m) => way.told.test(m), 'tab A\'s line');
      await b.page.bringToFront();
      await b.insert(cities.later);
      await b.page.keyboard.press('Enter');
      await until(() => storedLines(b.page, K), (l) => l?.includes(cities.later), `tab B's ${cities.later} stored`);
    });
  });
}

// Firefox's driver can neither pause nor freeze a page: the holder is a
// page of the site that takes the lock and keeps it.
test('firefox: a page that keeps the lock holds the game only to the deadline', { timeout: 300000 }, async (t) => {
  const server = await serve(siteDir);
  const browser = await launch({ engine: 'firefox' });
  t.after(async () => { await browser.close(); await server.close(); });
  const shots = natives();
  const b = await openPlayer(browser.browser, 'firefox', server, { persist: true });
  const step = chainedSteps(t, b.said);
  const holder = await browser.browser.newPage();

  await step('the game at its adding screen, the lock held by another page', async () => {
    await drawn(b);
    await toAdding(b, shots);
    await holder.goto(`${server.url}web.css`);
    await holder.evaluate(() => new Promise((held) => {
      navigator.locks.request('kravit-player-files', () => new Promise((release) => { window.release = release; held(); }));
    }));
  });

  await step('told within the deadline, the game going on', async () => {
    await waitsOnlyToDeadline(b);
  });

  await step('the lock let go: the next city stored', async () => {
    await holder.evaluate(() => window.release());
    await b.page.bringToFront();
    await b.insert(cities.later);
    await b.page.keyboard.press('Enter');
    await until(() => storedLines(b.page, K), (l) => l?.includes(cities.later), `${cities.later} stored`);
  });
});
