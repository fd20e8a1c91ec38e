// A script in the page, in Chromium: its longest wait costs no more than a
// short one, and the page keeps answering while a long script runs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { recordConsole } from './lib/browser.mjs';
import { within } from './lib/setup.mjs';
import { siteAndBrowser } from './lib/site_and_browser.mjs';

// The longest gap between two turns of the page's event loop while the
// script runs: from its first shot until the program has ended.
const watchTurns = `{
  window.turns = { longest: 0, count: 0 };
  let last = performance.now();
  const turn = () => {
    const now = performance.now();
    const kravit = window.kravit;
    if (kravit && kravit.shots.length > 0 && kravit.status === undefined) {
      window.turns.longest = Math.max(window.turns.longest, now - last);
      window.turns.count += 1;
    }
    last = now;
    setTimeout(turn, 0);
  };
  setTimeout(turn, 0);
}`;

const site = siteAndBrowser();

async function open(script) {
  const page = await site.newPage();
  const lines = recordConsole(page);
  await page.evaluateOnNewDocument(watchTurns);
  await page.goto(site.url({ script }), { waitUntil: 'load', timeout: 60000 });
  return { page, lines };
}

test('the longest wait a script may hold ends within seconds', async () => {
  const { page, lines } = await open('wait 999999999999');
  try {
    const status = await within(10000, page.evaluate(() => window.kravit.done), 'window.kravit.done')
      .catch((e) => { throw new Error(`${e.message}\npage said:\n${lines.join('\n')}`); });
    assert.equal(status, 0);
  } finally {
    await page.close();
  }
});

test('the page answers while a long script runs', async () => {
  // A thousand shots of the menu: a few seconds of work for the page.
  const shots = 1000;
  const { page, lines } = await open('key Space\nwait 481\n' + 'shot menu.png\n'.repeat(shots));
  try {
    // Asked while it runs, the page answers before the script has ended.
    let seen;
    for (;;) {
      seen = await within(2000, page.evaluate(() => ({
        shots: window.kravit.shots.length, ended: window.kravit.status !== undefined,
      })), 'an answer from the page');
      if (seen.shots > 0 || seen.ended) break;
      await new Promise((r) => setTimeout(r, 5));
    }
    assert.ok(!seen.ended && seen.shots < shots, `the page answered only once the script had ended: ${JSON.stringify(seen)}`);
    const status = await within(60000, page.evaluate(() => window.kravit.done), 'window.kravit.done')
      .catch((e) => { throw new Error(`${e.message}\npage said:\n${lines.join('\n')}`); });
    assert.equal(status, 0);
    assert.equal(await page.evaluate(() => window.kravit.shots.length), shots);
    // The run gives the page a turn after 10 ms of its own work and so
    // keeps the gaps well within 50 ms; the bound leaves a loaded machine
    // its slack, far below the seconds of a run that never yields.
    const turns = await page.evaluate(() => window.turns);
    assert.ok(turns.count > 10, `the page had ${turns.count} turns while the script ran`);
    assert.ok(turns.longest < 150, `the page went ${Math.round(turns.longest)} ms without a turn`);
  } finally {
    await page.close();
  }
});
