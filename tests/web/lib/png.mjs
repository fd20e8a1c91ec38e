// A small PNG reader: 8-bit RGB or RGBA, not interlaced, every filter.
// Enough for the shots of the native headless host (RGB) and of the
// browser's canvas (RGBA); anything else is refused by name.
import { inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// Returns { width, height, rgba } with rgba a Buffer of 4 bytes a pixel.
export function decodePng(bytes) {
  const png = Buffer.from(bytes);
  if (png.length < 8 || !png.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let at = 8;
  let header = null;
  const data = [];
  for (;;) {
    if (at + 8 > png.length) throw new Error('PNG ends before IEND');
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (body.length !== length) throw new Error(`PNG chunk ${type} is cut short`);
    at += 12 + length; // length, type, body, CRC
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colourType: body[9],
        interlace: body[12],
      };
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (!header) throw new Error('PNG without IHDR');
  const { width, height, depth, colourType, interlace } = header;
  if (depth !== 8 || (colourType !== 2 && colourType !== 6) || interlace !== 0)
    throw new Error(`PNG of depth ${depth}, colour type ${colourType}, interlace ${interlace}: not read here`);
  const channels = colourType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  if (raw.length < height * (stride + 1)) throw new Error('PNG image data is short');
  const rows = unfilter(raw, width, height, channels);
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, o = 0; i < rows.length; i += channels, o += 4) {
    rgba[o] = rows[i];
    rgba[o + 1] = rows[i + 1];
    rgba[o + 2] = rows[i + 2];
    rgba[o + 3] = channels === 4 ? rows[i + 3] : 255;
  }
  return { width, height, rgba };
}

function unfilter(raw, width, height, bpp) {
  const stride = width * bpp;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = y * stride;
    const up = (x) => (y > 0 ? out[row - stride + x] : 0);
    const left = (x) => (x >= bpp ? out[row + x - bpp] : 0);
    const upLeft = (x) => (y > 0 && x >= bpp ? out[row - stride + x - bpp] : 0);
    for (let x = 0; x < stride; ++x) {
      let predicted;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = left(x); break;
        case 2: predicted = up(x); break;
        case 3: predicted = (left(x) + up(x)) >> 1; break;
        case 4: predicted = paeth(left(x), up(x), upLeft(x)); break;
        default: throw new Error(`PNG row ${y} has filter ${filter}`);
      }
      out[row + x] = (line[x] + predicted) & 0xff;
    }
  }
  return out;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The bytes of a data URL's PNG.
export function dataUrlBytes(url) {
  const m = /^data:image\/png;base64,(.*)$/s.exec(url ?? '');
  if (!m) throw new Error(`not a PNG data URL: ${String(url).slice(0, 40)}`);
  return Buffer.from(m[1], 'base64');
}

// How two decoded images differ: null when they are the same.
export function compareImages(got, want) {
  if (got.width !== want.width || got.height !== want.height)
    return { size: `${got.width}x${got.height}, not ${want.width}x${want.height}`, count: NaN };
  let first = null, count = 0;
  for (let i = 0; i < got.rgba.length; i += 4) {
    if (got.rgba.readUInt32BE(i) !== want.rgba.readUInt32BE(i)) {
      ++count;
      if (!first) {
        const p = i / 4;
        first = { x: p % got.width, y: Math.floor(p / got.width),
                  got: hex(got.rgba, i), want: hex(want.rgba, i) };
      }
    }
  }
  return count ? { first, count } : null;
}

const hex = (b, i) => '#' + b.subarray(i, i + 4).toString('hex');

export function describeDifference(d) {
  if (!d) return 'the same';
  if (d.size) return `size ${d.size}`;
  return `first differing pixel (${d.first.x}, ${d.first.y}): ${d.first.got} instead of ` +
    `${d.first.want} (RGBA); ${d.count} pixels differ`;
}
