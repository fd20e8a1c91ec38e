// ?scaling=crt, in Chromium: the page lays its scanlines over the picture,
// one band a source row, and only then; the shots stay the screen's own
// pixels.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { recordConsole } from './lib/browser.mjs';
import { within } from './lib/setup.mjs';
import { siteAndBrowser } from './lib/site_and_browser.mjs';

const script = 'key Space\nwait 481\nshot menu.png\n';

const site = siteAndBrowser();

// The page once its script has ended: its shots and where its overlay is.
async function played(scaling, viewport) {
  const page = await site.newPage();
  const lines = recordConsole(page);
  try {
    await page.setViewport(viewport);
    await page.goto(site.url({ script, scaling }), { waitUntil: 'load', timeout: 60000 });
    const status = await within(60000, page.evaluate(() => window.kravit.done), 'window.kravit.done')
      .catch((e) => { throw new Error(`${e.message}\npage said:\n${lines.join('\n')}`); });
    assert.equal(status, 0);
    // The page draws the last shot, and places its overlay, in the next frame.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return await page.evaluate(() => {
      const box = (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
      const overlay = document.getElementById('scanlines');
      return {
        shots: window.kravit.shots.map((s) => s.png),
        picture: box(document.getElementById('picture')),
        overlay: overlay && {
          shown: getComputedStyle(overlay).display !== 'none',
          box: box(overlay),
          background: getComputedStyle(overlay).backgroundImage,
          row: parseFloat(overlay.style.getPropertyValue('--row')),
        },
      };
    });
  } finally {
    await page.close();
  }
}

test('the scanlines cover the picture in crt alone, and the shots are the same', async () => {
  const tall = { width: 1400, height: 1100 };
  const sharp = await played(undefined, tall);
  const crt = await played('crt', tall);
  assert.equal(sharp.overlay, null, 'an overlay without crt');
  assert.ok(crt.overlay?.shown, `no scanlines shown in crt: ${JSON.stringify(crt.overlay)}`);
  assert.deepEqual(crt.overlay.box, crt.picture);
  assert.match(crt.overlay.background, /repeating-linear-gradient/);
  // The menu's 350 rows, one band each.
  assert.ok(Math.abs(crt.overlay.row * 350 - crt.picture[3]) < 0.01, `bands of ${crt.overlay.row} px`);
  assert.equal(crt.shots.length, 1);
  assert.deepEqual(crt.shots, sharp.shots);

  // Under two device pixels a row the bands would only dim it: none.
  const short = await played('crt', { width: 800, height: 600 });
  assert.equal(short.overlay?.shown, false);
});
