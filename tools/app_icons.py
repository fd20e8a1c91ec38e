#!/usr/bin/env python3
"""The web app's icons from the game's icon, at build time, with Python's
standard library alone (emscripten needs python3 anyway).

    app_icons.py SOURCE.png OUT.png SIZE [FIT BACKGROUND]

The icon is pixel art in a few flat colours, so it is scaled by nearest
neighbour, never blended: by whole pixels when SIZE allows it. FIT (0 to 1)
is the share of SIZE the source's side may take (a maskable icon keeps its
art inside the safe zone); the rest is BACKGROUND (rrggbb), else
transparent.
"""
import struct
import sys
import zlib


def chunks(data):
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    at = 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError(f'filter {kind}')
        rows.append(bytes(line))
        previous = line
    return rows


def read_rgba(path):
    """The pixels of an 8-bit RGB or RGBA PNG, as rows of (r, g, b, a)."""
    data = open(path, 'rb').read()
    idat = b''
    for kind, body in chunks(data):
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f'{path}: only 8-bit RGB or RGBA, not interlaced')
    bpp = 4 if colour == 6 else 3
    rows = unfilter(zlib.decompress(idat), width, height, bpp)
    pixels = []
    for row in rows:
        line = [tuple(row[x * bpp:x * bpp + bpp]) for x in range(width)]
        pixels.append(line if bpp == 4 else [p + (255,) for p in line])
    return pixels


def write_rgba(path, pixels):
    """An 8-bit RGBA PNG, which every reader takes."""
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    header = struct.pack('>IIBBBBB', len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as out:
        out.write(png)


def icon(source, size, fit=1.0, background=None):
    height, width = len(source), len(source[0])
    room = int(size * fit)
    # Whole pixels when they fit; else the largest nearest-neighbour size.
    scale = room // max(width, height)
    side = max(width, height) * scale if scale >= 1 else room
    w, h = side * width // max(width, height), side * height // max(width, height)
    left, top = (size - w) // 2, (size - h) // 2
    empty = background + (255,) if background else (0, 0, 0, 0)
    pixels = [[empty] * size for _ in range(size)]
    for y in range(h):
        row = source[y * height // h]
        for x in range(w):
            p = row[x * width // w]
            if p[3] == 0:
                continue
            if p[3] != 255 and background:
                raise ValueError('partly transparent pixels on a background')
            pixels[top + y][left + x] = p
    return pixels


def main(argv):
    if len(argv) not in (4, 6):
        sys.exit(__doc__)
    source, out, size = argv[1], argv[2], int(argv[3])
    fit, background = 1.0, None
    if len(argv) == 6:
        fit = float(argv[4])
        colour = argv[5].lstrip('#')
        background = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    write_rgba(out, icon(read_rgba(source), size, fit, background))


if __name__ == '__main__':
    main(sys.argv)
