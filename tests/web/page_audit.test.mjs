// What an audit of the page (Lighthouse, axe) looks for: a description for
// search results, no script that holds the first paint back, and no empty
// list in the accessibility tree while the title has no text to read.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FAST_CLOCK } from './lib/setup.mjs';
import { siteAndBrowser } from './lib/site_and_browser.mjs';

const site = siteAndBrowser();
const LIMIT = { timeout: 120000 };

test('the page has a Russian description, and every script is deferred, in the order the page needs', LIMIT, async () => {
  const page = await site.newPage();
  try {
    await page.goto(site.url(), { waitUntil: 'load' });
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      description: document.querySelector('meta[name="description"]')?.content ?? '',
      scripts: [...document.scripts].map((s) => ({ src: s.getAttribute('src'), defer: s.defer, async: s.async })),
    }));
    assert.equal(head.lang, 'ru');
    assert.match(head.description, /KRAVIT/);
    assert.match(head.description, /[а-яё]{4,} [а-яё]{4,}/i);
    assert.ok(head.description.length >= 50 && head.description.length <= 160, head.description);
    assert.deepEqual(head.scripts.filter((s) => !s.defer || s.async), [], 'scripts that block the first paint');
    // web.js makes the Module the others add to; the module reads it last.
    const order = head.scripts.map((s) => s.src);
    assert.equal(order[0], 'web.js');
    assert.equal(order.at(-1), 'kravit.js');
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
  } finally {
    await page.close();
  }
});

// The lists of the accessibility tree, each as the texts of its items.
const textOf = (node) => (node.role === 'StaticText' ? node.name ?? '' : (node.children ?? []).map(textOf).join(''));
function listsOf(node, out = []) {
  if (node.role === 'list') out.push((node.children ?? []).filter((c) => c.role === 'listitem').map(textOf));
  for (const child of node.children ?? []) listsOf(child, out);
  return out;
}
const emptyLists = (tree) => listsOf(tree).filter((items) => items.length === 0);

test('no empty list in the accessibility tree during the title, the screen\'s rows listed at the menu', LIMIT, async () => {
  const page = await site.newPage();
  try {
    await page.goto(site.url({ timescale: FAST_CLOCK }), { waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    const during = await page.accessibility.snapshot({ interestingOnly: false });
    assert.deepEqual(emptyLists(during), [], 'empty lists during the title');
    // Past the title, at the menu: the rows are a list of items again.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => [...document.querySelectorAll('#rows li')].some((li) => /KRAVIT/.test(li.textContent) && !li.hidden),
      { timeout: 60000 });
    const menu = listsOf(await page.accessibility.snapshot({ interestingOnly: false }));
    assert.ok(menu.some((items) => items.some((name) => /KRAVIT/.test(name))), `the lists at the menu: ${JSON.stringify(menu)}`);
    assert.deepEqual(menu.filter((items) => items.length === 0), []);
  } finally {
    await page.close();
  }
});
