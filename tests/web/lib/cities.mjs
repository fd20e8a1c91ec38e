// The shipped city files as the game reads them, and its letter rule, for
// a test that has to answer the computer as a player would.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from './native.mjs';

const dataDir = join(repoRoot, 'data');
const cp866 = new TextDecoder('ibm866');
const linesOf = (name) => cp866.decode(readFileSync(join(dataDir, name))).split('\r\n').filter((l) => l !== '');

// The master list's blocks: letter, first index (from 1), count.
const blocks = [
  ['а', 1, 31], ['б', 32, 34], ['в', 66, 16], ['г', 82, 9], ['д', 91, 20], ['е', 111, 5], ['ж', 116, 2],
  ['з', 118, 3], ['и', 121, 4], ['й', 125, 4], ['к', 129, 18], ['л', 147, 19], ['м', 166, 14], ['н', 180, 11],
  ['о', 191, 7], ['п', 198, 17], ['р', 215, 9], ['с', 224, 10], ['т', 234, 23], ['у', 257, 8], ['ф', 265, 3],
  ['х', 268, 8], ['ц', 276, 2], ['ч', 278, 4], ['ш', 282, 1], ['щ', 283, 1], ['э', 284, 6], ['ю', 290, 2],
  ['я', 292, 5],
];

// The cities the computer may answer a letter with.
export function computerCities(letter) {
  const master = linesOf('kravit.dat');
  const block = blocks.find(([l]) => l === letter);
  return block ? master.slice(block[1] - 1, block[1] - 1 + block[2]) : [];
}

// The cities a player may name beginning with `letter`.
export const playerCities = (letter) => linesOf(`${letter}p.dat`);

// The letter a city hands on: its last that is none of ё ы ъ ь.
export function handedOn(city) {
  const kept = [...city].filter((c) => !'ёыъь'.includes(c));
  return kept.length ? kept[kept.length - 1] : city[0];
}
