// The PNG reader the identity test relies on, checked against Chromium's
// own decoder: images written with each of the five row filters, RGB and
// RGBA, and the native host's shots as they are.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { deflateSync } from 'node:zlib';
import { launch } from './lib/browser.mjs';
import { NativeRun } from './lib/native.mjs';
import { compareImages, decodePng, describeDifference } from './lib/png.mjs';
import { nativeBin } from './lib/setup.mjs';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])));
  return Buffer.concat([head, body, crc]);
}

// Writes `pixels` (channels bytes a pixel) with row y filtered by filters[y % 5],
// the image data split over two IDAT chunks.
function encode(width, height, channels, pixels, filters) {
  const stride = width * channels;
  const at = (x, y) => (x < 0 || y < 0 ? 0 : pixels[y * stride + x]);
  const raw = Buffer.alloc(height * (stride + 1));
  for (let y = 0; y < height; ++y) {
    const f = filters[y % filters.length];
    raw[y * (stride + 1)] = f;
    for (let x = 0; x < stride; ++x) {
      const a = at(x - channels, y), b = at(x, y - 1), c = at(x - channels, y - 1);
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      raw[y * (stride + 1) + 1 + x] = (at(x, y) - predicted) & 0xff;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = channels === 4 ? 6 : 2;
  const data = deflateSync(raw);
  const half = data.length >> 1;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', data.subarray(0, half)), chunk('IDAT', data.subarray(half)), chunk('IEND', Buffer.alloc(0))]);
}

let chromium, page;
before(async () => {
  chromium = await launch();
  page = await chromium.browser.newPage();
});
after(async () => chromium?.close());

// What Chromium decodes a PNG to, RGBA, unpremultiplied as getImageData gives it.
async function chromiumDecode(png) {
  const { width, height, data } = await page.evaluate(async (b64) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob(),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const image = context.getImageData(0, 0, bitmap.width, bitmap.height);
    let text = '';
    for (const b of image.data) text += String.fromCharCode(b);
    return { width: image.width, height: image.height, data: btoa(text) };
  }, png.toString('base64'));
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

test('each filter, RGB and RGBA, reads as Chromium reads it', async () => {
  const width = 37, height = 23;
  for (const channels of [3, 4]) {
    const pixels = Buffer.alloc(width * height * channels);
    // Ramps, full-range noise and noise of few values (ties between the
    // Paeth predictor's neighbours), so that every predictor meets
    // carries, wrap-round and ties.
    let seed = 12345;
    for (let i = 0; i < pixels.length; ++i) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      const kind = Math.floor(i / (width * channels * 4)) % 3;
      pixels[i] = kind === 0 ? (i * 13 + (i >> 5)) & 0xff : kind === 1 ? seed >>> 24 : [0, 85, 170, 255][seed >>> 30];
    }
    if (channels === 4) for (let i = 3; i < pixels.length; i += 4) pixels[i] = 255; // opaque: no premultiplying loss
    for (const filters of [[0], [1], [2], [3], [4], [0, 1, 2, 3, 4]]) {
      const png = encode(width, height, channels, pixels, filters);
      const ours = decodePng(png);
      const theirs = await chromiumDecode(png);
      assert.equal(describeDifference(compareImages(ours, theirs)), 'the same', `filters ${filters}, ${channels} channels`);
      for (let p = 0; p < width * height; ++p)
        for (let k = 0; k < channels; ++k)
          assert.equal(ours.rgba[4 * p + k], pixels[channels * p + k], `pixel ${p} channel ${k}, filters ${filters}`);
    }
  }
});

test('the native shots read as Chromium reads them', async () => {
  const script = readFileSync(join(import.meta.dirname, 'scripts', 'won.txt'), 'utf8');
  const { shots } = new NativeRun(nativeBin).run(script);
  assert.ok(shots.length > 0);
  for (const shot of shots)
    assert.equal(describeDifference(compareImages(decodePng(shot.bytes), await chromiumDecode(shot.bytes))),
      'the same', shot.name);
});

test('what the reader refuses, it names', () => {
  assert.throws(() => decodePng(Buffer.from('GIF89a')), /not a PNG/);
  const grey = encode(2, 2, 3, Buffer.alloc(12), [0]);
  grey[8 + 8 + 9] = 0; // colour type 0: grey
  assert.throws(() => decodePng(grey), /colour type 0/);
});
