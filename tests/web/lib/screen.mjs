// The live page's screen as the tests see it: window.kravit.screenshot()
// decoded, polled until it shows what is expected; and the text on it,
// read cell by cell against glyphs learnt from a native run.
import { compareImages, dataUrlBytes, decodePng, describeDifference } from './png.mjs';
import { keep } from './setup.mjs';

export async function screenOf(page) {
  const url = await page.evaluate(() => window.kravit.screenshot());
  return { bytes: dataUrlBytes(url), image: decodePng(dataUrlBytes(url)) };
}

// Polls the screen until `check(image)` gives null (it holds) or the time
// is up; then fails with the last screen kept beside `want` (native PNG
// bytes) when there is one, under `dir` of the kept pictures, and check's
// last word.
export async function waitForScreen(page, check, { what, timeout = 30000, want, every = 150, dir = 'real-time' }) {
  const until = Date.now() + timeout;
  let last, why;
  for (;;) {
    last = await screenOf(page);
    why = check(last.image);
    if (why === null) return last.image;
    if (Date.now() > until) break;
    await new Promise((r) => setTimeout(r, every));
  }
  const stem = what.replace(/[^\p{L}\p{N}]+/gu, '-');
  const saved = keep(`${dir}/${stem}.browser.png`, last.bytes);
  if (want) keep(`${dir}/${stem}.native.png`, want);
  throw new Error(`${what}: not on the screen within ${timeout / 1000} s: ${why}; the last screen is ${saved}`);
}

// A check that the screen is the native shot `png`, pixel for pixel.
export function sameAs(png) {
  const want = decodePng(png);
  return (image) => {
    const d = compareImages(image, want);
    return d ? describeDifference(d) : null;
  };
}

// The text of code page 866 cells, read by exact match of each 8 × 14
// cell's pixels of one colour against known glyphs.
export class CellReader {
  constructor(colour) {
    this.colour = colour; // 0xRRGGBB
    this.glyphs = new Map([[this.key(null), ' ']]);
  }

  key(image, row, column) {
    let bits = '';
    for (let dy = 0; dy < 14; ++dy)
      for (let dx = 0; dx < 8; ++dx) bits += image && this.lit(image, 8 * (column - 1) + dx, 14 * (row - 1) + dy) ? '1' : '0';
    return bits;
  }

  lit(image, x, y) {
    const i = 4 * (y * image.width + x);
    return ((image.rgba[i] << 16) | (image.rgba[i + 1] << 8) | image.rgba[i + 2]) === this.colour;
  }

  // Learns the glyphs of `text` shown from (row, column) of `image`.
  learn(image, row, column, text) {
    [...text].forEach((ch, i) => this.glyphs.set(this.key(image, row, column + i), ch));
  }

  // The text from (row, column) up to two blank cells running (or `cells`),
  // an unknown glyph read as "?".
  read(image, row, column, cells = 30) {
    let text = '';
    for (let i = 0; i < cells && column + i <= 80; ++i) text += this.glyphs.get(this.key(image, row, column + i)) ?? '?';
    return text.replace(/ {2}.*$/, '').trimEnd();
  }
}
