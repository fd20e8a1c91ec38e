// The page on a phone's screen: upright, every button whole and nothing
// past the screen's edges (the page does not scroll); on its side with the
// keyboard up, a short screen, the picture keeps the height and the rest
// goes beside it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { siteAndBrowser } from './lib/site_and_browser.mjs';

const site = siteAndBrowser();
const LIMIT = { timeout: 120000 };

// The page at a phone's size, once it has drawn: the boxes of what is seen.
async function laidOut(width, height) {
  const page = await site.newPage();
  try {
    await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.goto(site.url(), { waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    // The picture is placed on the frame after a resize.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return await page.evaluate(() => {
      const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
      const seen = (e) => e.getClientRects().length > 0 && !e.closest('.unseen') && getComputedStyle(e).visibility !== 'hidden';
      const named = (e) => e.id ? `#${e.id}` : `${e.localName} "${e.textContent.trim()}"`;
      const elements = [...document.body.querySelectorAll('*')].filter(seen)
        .filter((e) => !['keys'].includes(e.id)).map((e) => ({ name: named(e), ...box(e) }));
      return {
        viewport: { width: innerWidth, height: innerHeight },
        scrolls: document.scrollingElement.scrollWidth > innerWidth || document.scrollingElement.scrollHeight > innerHeight,
        elements,
        buttons: elements.filter((e) => e.name.startsWith('button') || document.querySelector(e.name)?.localName === 'button'),
        picture: box(document.getElementById('picture')),
      };
    });
  } finally {
    await page.close();
  }
}

const outside = (v) => (e) => e.left < -0.5 || e.top < -0.5 || e.right > v.width + 0.5 || e.bottom > v.height + 0.5;

for (const width of [320, 360, 390, 430]) test(`a phone upright, ${width} × 740: every button whole, nothing past the edges`, LIMIT, async () => {
  const layout = await laidOut(width, 740);
  const past = layout.elements.filter(outside(layout.viewport));
  assert.deepEqual(past.map((e) => `${e.name} at ${Math.round(e.left)}..${Math.round(e.right)} × ${Math.round(e.top)}..${Math.round(e.bottom)}`), []);
  assert.ok(layout.buttons.length >= 11, `the buttons seen: ${layout.buttons.map((b) => b.name).join(', ')}`);
  assert.equal(layout.scrolls, false);
  // The picture as wide as the screen, with the rows under it.
  assert.ok(layout.picture.right - layout.picture.left >= width - 1, `picture ${JSON.stringify(layout.picture)}`);
});

test('a phone on its side with its keyboard up, 844 × 200: the picture has the height', LIMIT, async () => {
  const layout = await laidOut(844, 200);
  const height = layout.picture.bottom - layout.picture.top, width = layout.picture.right - layout.picture.left;
  assert.ok(height >= 190, `the picture is ${width} × ${height} px`);
  const past = layout.elements.filter(outside(layout.viewport));
  assert.deepEqual(past.map((e) => e.name), [], 'the lines, keys and buttons beside the picture are seen');
  // The touch keys beside the picture, none over it.
  const touchKeys = layout.elements.filter((e) => e.name === '#touch-keys')[0];
  assert.ok(touchKeys && touchKeys.left >= layout.picture.right - 0.5, `touch keys ${JSON.stringify(touchKeys)}`);
});
