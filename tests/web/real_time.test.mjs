// The live page played as a player would, in real time, in Chromium and
// then in Firefox, with key events and inserted text (keys.mjs says how
// each engine gets them, checked first): the title, the menu, the
// rules, a game of three turns given up with F10, cities added, after a
// reload the same cities refused as listed already, and a store that the
// browser refuses told to the player. Each screen that the native headless
// host can show for the same keys is compared with its shot pixel for
// pixel; the computer's random answers are read off the screen by their
// glyphs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engines, launch, recordConsole } from './lib/browser.mjs';
import { playerCities } from './lib/cities.mjs';
import { computerAnswer } from './lib/computer_answer.mjs';
import { keyPresser, russianKey, textInserter } from './lib/keys.mjs';
import { NativeRun, shotNames } from './lib/native.mjs';
import { decodePng } from './lib/png.mjs';
import { CellReader, sameAs, screenOf, waitForScreen } from './lib/screen.mjs';
import { serve } from './lib/serve.mjs';
import { chainedSteps } from './lib/steps.mjs';
import { nativeBin, pageUrl, siteDir } from './lib/setup.mjs';

const YELLOW = 0xffff55; // the game's text
const TITLE_TIMEOUT = 120000; // the flight alone lasts 26.4 s
const cityA = 'кравитово', cityB = 'новокравитск', cityC = 'кравитовка'; // in no shipped file

// The screens the live page must show, shot by the native headless host
// for the same keys: a first session, then a second in the same directory.
function nativeScreens() {
  const run = new NativeRun(nativeBin);
  const first = [
    'wait 490', 'shot title.png', 'key Space', 'shot menu.png', 'key Enter', 'shot rules.png', 'key Space',
    'shot back.png', 'key Down', 'key Enter', 'shot opening.png', 'key F10', 'key Enter', 'shot lost.png',
    'key Space', 'shot menu-after-lost.png', 'key Down', 'key Down', 'key Enter', 'shot asked.png',
    `type ${cityA}`, 'key Enter', 'shot question-a.png', 'type д', 'key Enter', `type ${cityB}`, 'key Enter',
    'shot question-b.png', 'type н', 'key Enter', 'shot menu-after-adding.png', '',
  ].join('\n');
  const second = [
    'key Space', 'wait 481', 'shot menu-again.png', 'key Down', 'key Down', 'key Enter', `type ${cityA}`,
    'key Enter', 'shot listed-a.png', 'key Space', `type ${cityB}`, 'key Enter', 'shot listed-b.png', '',
  ].join('\n');
  const shots = {};
  for (const script of [first, second]) {
    const r = run.run(script);
    assert.equal(r.status, 0, r.stderr);
    assert.equal(r.shots.length, shotNames(script).length, `a native shot is missing:\n${script}`);
    for (const s of r.shots) shots[s.name.replace(/\.png$/, '')] = s.bytes;
  }
  return shots;
}

// The game's glyphs in its own yellow, learnt from the player's field.
function nativeGlyphs() {
  const chunks = ['абвгдежзийклмнопр', 'стуфхцчшщъыьэюяё-'];
  const r = new NativeRun(nativeBin).run(['key Space', 'wait 481', 'key Down', 'key Enter',
    ...chunks.flatMap((c, i) => [`type ${c}`, `shot glyphs-${i}.png`, 'key Enter']), ''].join('\n'));
  assert.equal(r.shots.length, chunks.length, r.stderr);
  const reader = new CellReader(YELLOW);
  chunks.forEach((c, i) => reader.learn(decodePng(r.shots[i].bytes), 3, 45, c));
  return reader;
}

// A city the player may name for `letter`, typeable by the layout's keys.
function playerCity(letter, used) {
  const city = playerCities(letter).find((c) => c.length <= 14 && !used.includes(c) &&
    [...c].every((ch) => russianKey.has(ch)));
  assert.ok(city, `no city for "${letter}"`);
  return city;
}

// What the native host shows, made once for both engines.
let native, reader;
const nativeSide = () => {
  for (const city of [cityA, cityB, cityC]) assert.ok(!playerCities(city[0]).includes(city), `${city} is shipped`);
  native ??= nativeScreens();
  reader ??= nativeGlyphs();
};

// The keys the flow presses, with the character each gives on a US keyboard.
const keysPressed = [['Space', ' '], ['Enter', 'Enter'], ['ArrowDown', 'ArrowDown'], ['ControlRight', 'Control'],
  ['F10', 'F10'], ['Pause', 'Pause'], ['Backquote', '`'], ['Minus', '-'], ['BracketLeft', '['],
  ['BracketRight', ']'], ['Semicolon', ';'], ['Quote', "'"], ['Comma', ','], ['Period', '.'], ['KeyX', 'x']];
assert.ok([...russianKey.values()].every((code) => keysPressed.some(([c]) => c === code || /^Key/.test(code))),
  'a key of the layout is not checked');

for (const engine of engines) test(`${engine}: the flow's keys and inserted text reach a page as a player's`, async (t) => {
  const browser = await launch({ engine });
  t.after(() => browser.close());
  const page = await browser.browser.newPage();
  await page.setContent('<textarea id="keys"></textarea>');
  await page.evaluate(() => {
    const field = document.getElementById('keys');
    window.got = [];
    window.addEventListener('keydown', (e) => {
      window.got.push(`${e.code} ${e.key}${e.shiftKey || e.altKey || e.ctrlKey && e.key !== 'Control' ? ' +modifier' : ''}`);
      e.preventDefault();
    }, true);
    field.addEventListener('beforeinput', (e) => { window.got.push(`${e.inputType} ${e.data}`); e.preventDefault(); });
    field.focus();
  });
  const key = keyPresser(page, engine), insert = await textInserter(page, engine);
  for (const [code] of keysPressed) await key(code);
  await insert(cityA);
  await insert('д');
  assert.deepEqual(await page.evaluate(() => window.got),
    [...keysPressed.map(([code, k]) => `${code} ${k}`), `insertText ${cityA}`, 'insertText д']);
});

// One engine after the other: each has the machine to itself for its timing.
for (const engine of engines) test(`${engine}: the live page, played in real time`, { timeout: 900000 }, async (t) => {
  nativeSide();
  const server = await serve(siteDir);
  t.after(() => server.close());
  const browser = await launch({ engine });
  t.after(() => browser.close());
  const page = await browser.browser.newPage();
  const said = recordConsole(page);
  const key = keyPresser(page, engine);
  const insert = await textInserter(page, engine);
  const dir = `real-time/${engine}`;
  const screen = (name, what, timeout) => waitForScreen(page, sameAs(native[name]), { what, want: native[name], timeout, dir });
  // The title hints at the key until the player has switched once.
  const layoutIs = (layout, title = `KRAVIT — ${layout}`) => page.waitForFunction(
    (l, t) => window.kravit.layout === l && document.title === t, { timeout: 10000 }, layout, title)
    .catch(() => page.evaluate(() => [window.kravit.layout, document.title]).then((got) =>
      assert.fail(`layout ${JSON.stringify(got)}, not ${layout} and "${title}"`)));
  // The steps are one flow: after a failed one the rest are skipped.
  const step = chainedSteps(t, said);

  await step('the title, then a key, the menu and the rules', async () => {
    await page.goto(pageUrl(server.url), { waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    await layoutIs('LAT', 'KRAVIT — LAT (Правый Ctrl — РУС)');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'keys', 'the hidden #keys has no focus');
    // Pause mutes and unmutes, as in the window; the program never sees it.
    await key('Pause');
    await layoutIs('LAT', 'KRAVIT — LAT (Правый Ctrl — РУС) — звук выключен');
    assert.equal(await page.evaluate(() => Module.kravitWeb.muted), true);
    await key('Pause');
    await layoutIs('LAT', 'KRAVIT — LAT (Правый Ctrl — РУС)');
    assert.equal(await page.evaluate(() => Module.kravitWeb.muted), false);
    await screen('title', 'the title at the end of its flight', TITLE_TIMEOUT);
    await key('Space');
    await screen('menu', 'the menu');
    await key('Enter');
    await screen('rules', 'the rules');
    await key('Space');
    await screen('back', 'the menu again');
  });

  const used = ['Москва'];
  let letter = 'а';
  let row = 3;
  // One turn: the city typed by `typeIn`, read back from the player's field,
  // then the computer's answer on the next row read and checked.
  const turn = async (typeIn) => {
    const city = playerCity(letter, used);
    await typeIn(city);
    await waitForScreen(page, (image) => {
      const shown = reader.read(image, row, 45);
      return shown === city ? null : `the player's field shows "${shown}", not "${city}"`;
    }, { what: `${city} typed`, dir });
    await key('Enter');
    used.push(city);
    const { answer, letter: next } = await computerAnswer(page, reader, { row, city, used, dir });
    assert.equal(reader.read((await screenOf(page)).image, row, 45), city, 'the player\'s city is gone');
    used.push(answer);
    letter = next;
    row += 1;
  };

  await step('a game of three turns, typed by keys and by inserted text', async () => {
    await key('ArrowDown');
    await key('Enter');
    await screen('opening', 'the game opening with Москва');
    // The built-in layout: Latin keys type Cyrillic.
    await turn(async (city) => {
      await key('ControlRight');
      await layoutIs('РУС');
      for (const ch of city) await key(russianKey.get(ch));
      await key('ControlRight');
      await layoutIs('LAT');
    });
    await turn(async (city) => {
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'keys');
      await insert(city);
    });
    await turn(async (city) => { for (const ch of city) await insert(ch); });
    t.diagnostic(`the game: ${used.join(', ')}`);
  });

  await step('F10 then Enter gives up; the lost program is reported missing', async () => {
    await key('F10');
    await key('Enter');
    await screen('lost', 'the computer has won');
    const errors = await page.evaluate(() => window.kravit.errors);
    assert.ok(errors.includes('lost.exe: not found'), `kravit.errors is ${JSON.stringify(errors)}`);
    await key('Space');
    await screen('menu-after-lost', 'the menu after the game');
  });

  await step('cities added from the menu', async () => {
    await key('ArrowDown');
    await key('ArrowDown');
    await key('Enter');
    await screen('asked', 'the adding screen');
    await insert(cityA);
    await key('Enter');
    await screen('question-a', `the question after ${cityA}`);
    await insert('д');
    await key('Enter');
    await insert(cityB);
    await key('Enter');
    await screen('question-b', `the question after ${cityB}`);
    await insert('н');
    await key('Enter');
    await screen('menu-after-adding', 'the menu after adding');
  });

  await step('after a reload the added cities are listed already', async () => {
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    await key('Space'); // during the flight: the title ends when it is over
    await screen('menu-again', 'the menu after the reload', TITLE_TIMEOUT);
    await key('ArrowDown');
    await key('ArrowDown');
    await key('Enter');
    await insert(cityA);
    await key('Enter');
    await screen('listed-a', `${cityA} refused as listed`);
    await key('Space');
    await insert(cityB);
    await key('Enter');
    await screen('listed-b', `${cityB} refused as listed`);
  });

  await step('a city the browser would not store is not passed over in silence', async () => {
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    });
    await key('Space');
    await insert(cityC);
    await key('Enter');
    await insert('н');
    await key('Enter');
    await page.waitForFunction(() => document.getElementById('message').textContent.includes('не сохранил'),
      { timeout: 10000 }).catch(() => page.evaluate(() => document.getElementById('message').textContent)
      .then((got) => assert.fail(`the page says "${got}" after a failed store`)));
  });
});
