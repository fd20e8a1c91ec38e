// The page's input, in Chromium and in Firefox: a phone's text (its
// compositions, Enter in the middle of one, the touch row's Enter, a paste,
// an editing command's text, an autocorrection) reaching the game as the
// player meant it, read back from the screen and accepted by the game; the
// browser's own keys left to it and the programs' keys taken; the touch
// row kept in sight within a smaller visual viewport; a reload asked about
// during a game and not at the menu.
//
// Chromium composes through the DevTools protocol's emulated input method
// (Input.imeSetComposition, committed by Input.insertText). WebDriver BiDi
// has no input method, so in Firefox a composition is the sequence of
// composition and input events a browser fires for one, dispatched in the
// page with the field's text set as the browser would set it. Pastes are
// real in both: the clipboard written, then Ctrl+V pressed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engines, launch, recordConsole } from './lib/browser.mjs';
import { playerCities } from './lib/cities.mjs';
import { computerAnswer } from './lib/computer_answer.mjs';
import { runOnce } from './lib/native.mjs';
import { decodePng } from './lib/png.mjs';
import { CellReader, sameAs, screenOf, waitForScreen } from './lib/screen.mjs';
import { serve } from './lib/serve.mjs';
import { chainedSteps } from './lib/steps.mjs';
import { FAST_CLOCK, nativeBin, pageUrl, siteDir } from './lib/setup.mjs';

const YELLOW = 0xffff55; // the game's text
const TITLE_TIMEOUT = 60000; // the flight: 3.3 s at the fast clock, far more on a busy machine
const FIELD = 45; // the player's column

// The native screens the flow passes through, and the game's glyphs.
let native, reader;
function nativeSide() {
  if (native) return;
  const shots = runOnce(nativeBin, ['wait 490', 'key Space', 'shot menu.png', 'key Down', 'key Enter',
    'shot opening.png', 'key F10', 'key Enter', 'shot lost.png', 'key Space', 'shot menu-after.png', ''].join('\n'));
  assert.equal(shots.status, 0, shots.stderr);
  native = Object.fromEntries(shots.shots.map((s) => [s.name.replace(/\.png$/, ''), s.bytes]));
  const chunks = ['абвгдежзийклмнопр', 'стуфхцчшщъыьэюяё-'];
  const r = runOnce(nativeBin, ['key Space', 'wait 481', 'key Down', 'key Enter',
    ...chunks.flatMap((c, i) => [`type ${c}`, `shot glyphs-${i}.png`, 'key Enter']), ''].join('\n'));
  assert.equal(r.shots.length, chunks.length, r.stderr);
  reader = new CellReader(YELLOW);
  chunks.forEach((c, i) => reader.learn(decodePng(r.shots[i].bytes), 3, FIELD, c));
}

// How a phone's keyboard puts text into the focused field, per engine.
async function phoneOf(page, engine) {
  const inPage = (fn, ...args) => page.evaluate(fn, ...args);
  // Both engines: an editing command's text (input, no beforeinput), and
  // an autocorrection replacing the field's text as a phone's keyboard does.
  const common = {
    insertByCommand: (text) => inPage((t) => {
      if (!document.execCommand('insertText', false, t)) throw new Error(`insertText of "${t}" refused`);
    }, text),
    replaceAll: (text) => inPage((t) => {
      const field = document.activeElement;
      const init = { inputType: 'insertReplacementText', data: t, bubbles: true };
      if (!field.dispatchEvent(new InputEvent('beforeinput', { ...init, cancelable: true }))) return;
      field.value = t;
      field.dispatchEvent(new InputEvent('input', init));
    }, text),
  };
  if (engine === 'chromium') {
    const client = await page.createCDPSession();
    return {
      ...common,
      compose: (text) => client.send('Input.imeSetComposition',
        { text, selectionStart: text.length, selectionEnd: text.length }),
      commit: (text) => client.send('Input.insertText', { text }),
    };
  }
  return {
    ...common,
    // The composition replaces its own text at the end of the field; the
    // page setting the field's text ends it, as in Chromium.
    compose: (text) => inPage((t) => {
      const field = document.activeElement;
      const state = window.testComposition ??= { open: false };
      if (state.open && field.value !== state.base + state.text) state.open = false;
      state.text = t;
      if (!state.open) {
        state.open = true;
        state.base = field.value;
        field.dispatchEvent(new CompositionEvent('compositionstart', { data: '', bubbles: true }));
      }
      field.dispatchEvent(new CompositionEvent('compositionupdate', { data: t, bubbles: true }));
      field.dispatchEvent(new InputEvent('beforeinput',
        { inputType: 'insertCompositionText', data: t, isComposing: true, bubbles: true }));
      field.value = state.base + t;
      field.dispatchEvent(new InputEvent('input',
        { inputType: 'insertCompositionText', data: t, isComposing: true, bubbles: true }));
    }, text),
    commit: (text) => inPage((t) => {
      const field = document.activeElement;
      const state = window.testComposition;
      field.value = state.base + t;
      field.dispatchEvent(new InputEvent('input',
        { inputType: 'insertCompositionText', data: t, isComposing: true, bubbles: true }));
      field.dispatchEvent(new CompositionEvent('compositionend', { data: t, bubbles: true }));
      field.dispatchEvent(new InputEvent('input', { inputType: 'insertFromComposition', data: t, bubbles: true }));
      state.open = false;
    }, text),
  };
}

const prefixes = (word) => [...word].map((_, i) => [...word].slice(0, i + 1).join(''));

// Each way of typing a city: `type` puts it in, checking what the field
// shows on the way, `enter` ends the line.
const typings = [
  {
    name: 'a composition shows letter by letter and is committed once',
    async type({ phone, shows }, city) {
      for (const p of prefixes(city)) {
        await phone.compose(p);
        await shows(p);
      }
      await phone.commit(city);
    },
    enter: ({ key }) => key('Enter'),
  },
  {
    name: 'Enter in the middle of a composition enters the word',
    async type({ phone, shows }, city) {
      for (const p of prefixes(city)) await phone.compose(p);
      await shows(city);
    },
    enter: ({ key }) => key('Enter'),
  },
  {
    name: "the touch row's Enter in the middle of a word enters it",
    async type({ phone, shows }, city) {
      for (const p of prefixes(city)) await phone.compose(p);
      await shows(city);
    },
    enter: ({ page }) => page.click('#touch-keys [data-key="Enter"]'),
  },
  {
    name: 'a paste (Ctrl+V, the browser\'s) arrives whole',
    async type({ page }, city) {
      await page.click('#screen'); // Firefox writes the clipboard only just after a gesture
      const written = await page.evaluate((t) => navigator.clipboard.writeText(t).then(() => '', (e) => e.message), city);
      assert.equal(written, '', 'the clipboard was not written');
      await page.keyboard.down('Control');
      await page.keyboard.press('v');
      await page.keyboard.up('Control');
    },
    enter: ({ key }) => key('Enter'),
  },
  {
    name: "an editing command's text, with no beforeinput, arrives",
    type: ({ phone }, city) => phone.insertByCommand(city),
    enter: ({ key }) => key('Enter'),
  },
  {
    name: "an autocorrection replaces the field's text",
    async type({ phone, shows }, city) {
      // A wrong first letter and a missing last one, corrected at once.
      const typo = `ъ${[...city].slice(1, -1).join('')}`;
      await phone.insertByCommand(typo);
      await shows(typo);
      await phone.replaceAll(city);
    },
    enter: ({ key }) => key('Enter'),
  },
];

// A city the player may name for `letter`, short enough for the field.
function playerCity(letter, used) {
  const city = playerCities(letter).find((c) => c.length >= 3 && c.length <= 12 && !used.includes(c));
  assert.ok(city, `no city for "${letter}"`);
  return city;
}

for (const engine of engines) test(`${engine}: a phone's text, the browser's keys, a game not left unasked`, { timeout: 600000 }, async (t) => {
  nativeSide();
  const server = await serve(siteDir);
  t.after(() => server.close());
  const browser = await launch({ engine });
  t.after(() => browser.close());
  // The game past its title is what is tested here, not the title itself.
  const url = pageUrl(server.url, { timescale: FAST_CLOCK });
  if (engine === 'chromium') {
    await browser.browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
  const dir = `input/${engine}`;

  await t.test("the browser's own keys are left to it, the programs' taken", async () => {
    const page = await browser.browser.newPage();
    t.after(() => page.close().catch(() => {}));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module?.kravitWeb !== undefined, { timeout: 60000 });
    // [key, code, modifiers]: C Ctrl, A Alt, S Shift, M Meta.
    const browsers = [
      ['=', 'Equal', 'C'], ['-', 'Minus', 'C'], ['0', 'Digit0', 'C'], ['+', 'Equal', 'CS'], // zoom
      ['f', 'KeyF', 'C'], ['p', 'KeyP', 'C'], ['s', 'KeyS', 'C'], ['w', 'KeyW', 'C'], ['t', 'KeyT', 'C'],
      ['r', 'KeyR', 'C'], ['l', 'KeyL', 'C'], ['d', 'KeyD', 'C'], ['h', 'KeyH', 'C'], ['u', 'KeyU', 'C'],
      ['c', 'KeyC', 'C'], ['v', 'KeyV', 'C'], ['a', 'KeyA', 'C'], ['n', 'KeyN', 'C'], ['а', 'KeyF', 'C'],
      ['I', 'KeyI', 'CS'], ['J', 'KeyJ', 'CS'], ['T', 'KeyT', 'CS'], ['Delete', 'Delete', 'CS'],
      ['Tab', 'Tab', 'C'], ['Tab', 'Tab', 'CS'], ['PageUp', 'PageUp', 'C'], ['PageDown', 'PageDown', 'C'],
      ['ArrowLeft', 'ArrowLeft', 'A'], ['ArrowRight', 'ArrowRight', 'A'], ['Home', 'Home', 'A'], ['f', 'KeyF', 'A'],
      ['F5', 'F5', ''], ['F5', 'F5', 'C'], ['F11', 'F11', ''], ['F12', 'F12', ''], ['F12', 'F12', 'C'], ['F6', 'F6', 'C'],
      ['PrintScreen', 'PrintScreen', ''], ['Tab', 'Tab', ''], ['Tab', 'Tab', 'S'],
      ['Enter', 'Enter', 'C'], ['c', 'KeyC', 'M'], ['q', 'KeyQ', 'M'], ['Control', 'ControlLeft', 'C'],
    ];
    const programs = [
      ['a', 'KeyA', ''], ['A', 'KeyA', 'S'], ['ф', 'KeyA', ''], ['1', 'Digit1', ''], ['"', 'Quote', 'S'],
      [' ', 'Space', ''], ['-', 'Minus', ''], ['@', 'KeyQ', 'CA'], // AltGr
      ['Enter', 'Enter', ''], ['Enter', 'NumpadEnter', ''], ['Enter', 'Enter', 'A'], ['Backspace', 'Backspace', ''],
      ['Escape', 'Escape', ''], ['ArrowUp', 'ArrowUp', ''], ['ArrowDown', 'ArrowDown', ''],
      ['ArrowLeft', 'ArrowLeft', ''], ['ArrowRight', 'ArrowRight', ''], ['F10', 'F10', ''],
      ['Control', 'ControlRight', 'C'], ['Pause', 'Pause', ''],
      ['F1', 'F1', ''], ['F6', 'F6', ''], ['F7', 'F7', ''], ['F8', 'F8', ''], ['F3', 'F3', 'S'],
      ['Home', 'Home', ''], ['End', 'End', ''], ['PageUp', 'PageUp', ''], ['PageDown', 'PageDown', ''],
      ['Insert', 'Insert', ''], ['Delete', 'Delete', ''], ['Home', 'Numpad7', ''],
      // The speech channel's requests, a plain F9 and the page's voice.
      ['F2', 'F2', ''], ['F3', 'F3', ''], ['F4', 'F4', ''], ['F9', 'F9', ''], ['F9', 'F9', 'C'],
    ];
    const outcome = await page.evaluate((cases) => {
      const handed = [];
      const push = Module.kravitWeb.push;
      Module.kravitWeb.push = (event) => handed.push(event);
      try {
        return cases.map(([key, code, mods]) => {
          handed.length = 0;
          const event = new KeyboardEvent('keydown', {
            key, code, bubbles: true, cancelable: true, ctrlKey: mods.includes('C'), altKey: mods.includes('A'),
            shiftKey: mods.includes('S'), metaKey: mods.includes('M'),
          });
          const taken = !document.activeElement.dispatchEvent(event);
          // What the programs get of it: a key with its place, or nothing.
          const { keyDown, text } = Module.kravitWeb.EventKind;
          const keyed = handed.some((e) => e.kind === keyDown && e.code !== '') || handed.some((e) => e.kind === text);
          return `${mods}+${code}(${key}): ${taken ? 'taken' : 'left'}, ${keyed ? 'handed' : 'not handed'}`;
        });
      } finally {
        Module.kravitWeb.push = push;
      }
    }, [...browsers, ...programs]);
    const want = [...browsers.map(([key, code, mods]) => `${mods}+${code}(${key}): left, not handed`),
      ...programs.map(([key, code, mods]) => `${mods}+${code}(${key}): taken, ${code === 'Enter' && mods === 'A' ? 'not handed' : 'handed'}`)];
    assert.deepEqual(outcome, want);
  });

  // The keys a program may trap, untrapped and trapped (as the host tells
  // the page), with the page's voice off and on: the voice changes nothing.
  await t.test('the keys a program may trap: the browser keeps F5, F11 and F12 until they are trapped', async () => {
    const page = await browser.browser.newPage();
    t.after(() => page.close().catch(() => {}));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module?.kravitWeb !== undefined, { timeout: 60000 });
    const trappable = ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
    const browsersOwn = ['F5', 'F11', 'F12'];
    const outcome = [];
    for (const voice of ['false', 'true']) {
      if (await page.evaluate(() => document.getElementById('speech').getAttribute('aria-pressed')) !== voice)
        await page.evaluate(() => document.getElementById('speech').click());
      for (const trapped of [false, true]) {
        outcome.push(...await page.evaluate((keys, trapped, voice) => {
          const handed = [];
          const web = Module.kravitWeb;
          const push = web.push;
          const before = web.trapped;
          web.push = (event) => handed.push(event);
          web.trapped = new Set(trapped ? keys : []);
          try {
            return keys.map((key) => {
              handed.length = 0;
              const event = new KeyboardEvent('keydown', { key, code: key, bubbles: true, cancelable: true });
              const taken = !document.activeElement.dispatchEvent(event);
              const codes = handed.filter((e) => e.kind === web.EventKind.keyDown && e.code !== '').map((e) => e.code);
              return `voice ${voice}, ${trapped ? 'trapped' : 'untrapped'} ${key}: ${taken ? 'taken' : 'left'}, ` +
                     `handed [${codes}]`;
            });
          } finally {
            web.push = push;
            web.trapped = before;
          }
        }, trappable, trapped, voice));
      }
    }
    const want = [];
    for (const voice of ['false', 'true']) {
      for (const trapped of [false, true]) {
        for (const key of trappable) {
          const kept = !trapped && browsersOwn.includes(key);
          want.push(`voice ${voice}, ${trapped ? 'trapped' : 'untrapped'} ${key}: ` +
                    (kept ? 'left, handed []' : `taken, handed [${key}]`));
        }
      }
    }
    assert.deepEqual(outcome, want);
  });

  if (engine === 'chromium') await t.test('the touch row stays at the bottom of what the player sees', async () => {
    const page = await browser.browser.newPage();
    t.after(() => page.close().catch(() => {}));
    // A touch screen: the page shows its touch row.
    await page.setViewport({ width: 1024, height: 768, hasTouch: true });
    await page.goto(url, { waitUntil: 'load' });
    assert.equal(await page.evaluate(() => document.getElementById('touch-keys').hidden), false, 'no touch row');
    const client = await page.createCDPSession();
    // A pinch zoom and a scroll of the visual viewport: a phone's keyboard
    // shrinks it the same way, from below.
    for (const [scale, dx, dy] of [[2, 0, 0], [2, -100, -200], [1, 0, 0]]) {
      await client.send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
      if (dx || dy) await client.send('Input.synthesizeScrollGesture', { x: 100, y: 100, xDistance: dx, yDistance: dy });
      await page.waitForFunction((s) => visualViewport.scale === s, { timeout: 10000 }, scale);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const g = await page.evaluate(() => {
        const r = document.getElementById('touch-keys').getBoundingClientRect();
        const v = visualViewport;
        return { bottom: r.bottom, left: r.left, width: r.width, top: r.top,
          viewBottom: v.offsetTop + v.height, viewLeft: v.offsetLeft, viewWidth: v.width, viewTop: v.offsetTop };
      });
      const at = JSON.stringify(g);
      assert.ok(g.top >= g.viewTop - 1 && g.bottom <= g.viewBottom + 1, `the touch row is out of sight: ${at}`);
      if (scale !== 1) {
        assert.ok(Math.abs(g.bottom - g.viewBottom) < 2, `the touch row is not at the bottom: ${at}`);
        assert.ok(Math.abs(g.left - g.viewLeft) < 2 && Math.abs(g.width - g.viewWidth) < 2, `the touch row is not across: ${at}`);
      }
    }
  });

  const page = await browser.browser.newPage();
  t.after(() => page.close().catch(() => {}));
  const said = recordConsole(page);
  const key = (name) => page.keyboard.press(engine === 'firefox' && name === 'Space' ? ' ' : name);
  const screen = (name, what, timeout) => waitForScreen(page, sameAs(native[name]), { what, want: native[name], timeout, dir });
  let row = 3;
  const shows = (text) => waitForScreen(page, (image) => {
    const shown = reader.read(image, row, FIELD);
    return shown === text ? null : `the player's field shows "${shown}", not "${text}"`;
  }, { what: `"${text}" in the field`, dir, timeout: 15000 });
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.type());
    d.dismiss().catch(() => {});
  });
  // The dialogs since `before`, once one has come or 10 s have passed.
  const dialogsSince = async (before) => {
    for (let i = 0; i < 100 && dialogs.length === before; ++i) await new Promise((r) => setTimeout(r, 100));
    return dialogs.slice(before);
  };
  const step = chainedSteps(t, said);

  await step('the game reached', async () => {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    await key('Space'); // during the flight: the title ends when it is over
    await screen('menu', 'the menu', TITLE_TIMEOUT);
    const stays = await page.evaluate(() => window.dispatchEvent(new Event('beforeunload', { cancelable: true })));
    assert.equal(stays, true, 'the menu asks before it is left');
    await key('ArrowDown');
    await key('Enter');
    await screen('opening', 'the game opening with Москва');
    await page.evaluate(() => { document.getElementById('touch-keys').hidden = false; });
  });

  const phone = await phoneOf(page, engine);
  const used = ['Москва'];
  let letter = 'а';
  for (const typing of typings) await step(typing.name, async () => {
    const city = playerCity(letter, used);
    const ways = { page, key, phone, shows };
    await typing.type(ways, city);
    await shows(city);
    await typing.enter(ways);
    used.push(city);
    const { answer, letter: next } = await computerAnswer(page, reader, { row, city, used, dir });
    assert.equal(reader.read((await screenOf(page)).image, row, FIELD), city, 'the city is not shown as typed');
    assert.equal(await page.evaluate(() => document.getElementById('keys').value), '', 'the field is not cleared');
    used.push(answer);
    letter = next;
    row += 1;
  });

  await step('a reload and a close during the game are asked about', async () => {
    await page.evaluate(() => { window.samePage = true; });
    let before = dialogs.length;
    await page.evaluate(() => location.reload());
    assert.deepEqual(await dialogsSince(before), ['beforeunload'], 'a reload was not asked about');
    before = dialogs.length;
    await page.close({ runBeforeUnload: true });
    assert.deepEqual(await dialogsSince(before), ['beforeunload'], 'a closed tab was not asked about');
    assert.equal(await page.evaluate(() => window.samePage), true, 'the game was left');
  });

  await step('given up with F10, the game is over: a reload goes unasked', async () => {
    await key('F10');
    await key('Enter');
    await screen('lost', 'the computer has won');
    await key('Space');
    await screen('menu-after', 'the menu after the game');
    assert.equal(await page.evaluate(() => Module.kravitWeb.gameInProgress), false, 'the game was not told over');
    const before = dialogs.length;
    await page.reload({ waitUntil: 'load' });
    assert.equal(await page.evaluate(() => window.samePage), undefined, 'the page was not reloaded');
    assert.deepEqual(dialogs.slice(before), [], 'the menu asked before a reload');
  });
});
