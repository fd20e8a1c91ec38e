// The live page for a player who cannot see it, in Chromium: what the
// game says in the page's live regions and its screen's rows in a list,
// as Chromium's accessibility tree gives them to a screen reader (the
// picture itself not in it): the lines of one wait as one update in the
// order said, the same words again told apart, the game's rows saying
// whose city is whose; the Озвучка button speaking the same lines
// through the browser's speech synthesis (a stub of it, to hear what it
// was asked), remembered across a reload and toggled by Ctrl+F9 too, and
// saying so where the browser has no voice; and Tab
// reaching the page's buttons, its focus seen, Enter and Space pressing
// them rather than reaching the game.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { recordConsole } from './lib/browser.mjs';
import { computerCities, handedOn, playerCities } from './lib/cities.mjs';
import { chainedSteps } from './lib/steps.mjs';
import { FAST_CLOCK } from './lib/setup.mjs';
import { siteAndBrowser } from './lib/site_and_browser.mjs';

const TITLE_TIMEOUT = 60000; // the flight: 3.3 s at the fast clock, far more on a busy machine
const TITLE_LINE = 'Кравит. Нажмите любую клавишу, чтобы пропустить заставку.';
// Said as the title's flight begins, before anything is seen.
const START_LINE = 'Заставка KRAVIT, около 26 секунд. Любая клавиша закончит её, когда буквы встанут в ряд.';
const MENU_ROWS = ['Программа KRAVIT приветствует вас.', 'Правила', 'Игра', 'Добавить город', 'Выход'];
// The menu's lines as a screen reader is given them: one update, in the
// order of the screen.
const MENU_SAID = 'Программа KRAVIT приветствует вас. Правила. Игра. Добавить город. Выход. Правила, 1 из 4';
// What tells the same words again apart, and the words without it.
const MARK = '\u200b';
const unmarked = (text) => text?.replaceAll(MARK, '');

const site = siteAndBrowser();
// What is said from the title on, not the title's timing: its clock fast.
const gameUrl = (parameters = {}) => site.url({ timescale: FAST_CLOCK, ...parameters });

// What a screen reader is given: the lines of the two live regions, the
// rows of the region "Экран KRAVIT", whether a canvas is in the tree.
async function readerView(client) {
  const { nodes } = await client.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const shown = (n) => n && !n.ignored;
  const role = (n) => n.role?.value;
  const live = (n) => n.properties?.find((p) => p.name === 'live')?.value.value;
  const textOf = (n) => (role(n) === 'StaticText' ? n.name.value
    : (n.childIds ?? []).map((id) => byId.get(id)).filter(shown).map(textOf).join(''));
  // The lines within a node: its paragraphs or list items.
  const linesOf = (n) => (['paragraph', 'listitem'].includes(role(n)) ? [textOf(n)]
    : (n.childIds ?? []).map((id) => byId.get(id)).filter(shown).flatMap(linesOf));
  const regionOf = (which) => nodes.find((n) => shown(n) && live(n) === which &&
    live(byId.get(n.parentId) ?? {}) !== which);
  const polite = regionOf('polite'), assertive = regionOf('assertive');
  const screen = nodes.find((n) => shown(n) && role(n) === 'region' && n.name?.value === 'Экран KRAVIT');
  return {
    polite: polite ? linesOf(polite) : null,
    assertive: assertive ? linesOf(assertive) : null,
    rows: screen ? linesOf(screen) : null,
    canvas: nodes.some((n) => shown(n) && /^canvas$/i.test(role(n))),
  };
}

// Polls the reader's view until `check(view)` gives null, else fails with
// its last word and the view.
async function untilView(client, check, what, timeout = 20000) {
  const until = Date.now() + timeout;
  let view, why;
  for (;;) {
    view = await readerView(client);
    why = check(view);
    if (why === null) return view;
    if (Date.now() > until) break;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what}: not within ${timeout / 1000} s: ${why}\n${JSON.stringify(view, null, 1)}`);
}
const politeHas = (line) => (v) => (v.polite?.includes(line) ? null : `the polite region lacks "${line}"`);
const politeEndsWith = (text) => (v) => (unmarked(v.polite?.at(-1))?.endsWith(text) ? null
  : `the polite region's last update is ${JSON.stringify(v.polite?.at(-1))}, not one ending "${text}"`);
// Waits until `region` ('polite' or 'assertive') has a new last update that
// reads `text` (marks aside), after `before` (the update it had); gives it.
async function newUpdate(client, region, before, text, what) {
  const view = await untilView(client, (v) => {
    const last = v[region]?.at(-1);
    return last !== before && unmarked(last) === text ? null
      : `the ${region} region's last update is ${JSON.stringify(last)}`;
  }, what);
  return view[region].at(-1);
}

test('the live regions and the screen\'s rows, as a screen reader has them', { timeout: 300000 }, async (t) => {
  const page = await site.newPage();
  t.after(() => page.close());
  const said = recordConsole(page);
  const client = await page.createCDPSession();
  const step = chainedSteps(t, said);

  await step('the title, then the menu with the box on its second item', async () => {
    await page.goto(gameUrl({ speechlog: 1 }), { waitUntil: 'load' });
    await untilView(client, politeHas(TITLE_LINE), 'the title\'s line', TITLE_TIMEOUT);
    await page.keyboard.press('Space');
    await untilView(client, (v) => (JSON.stringify(v.rows) === JSON.stringify(MENU_ROWS) ? null
      : `the rows are ${JSON.stringify(v.rows)}`), 'the menu\'s rows');
    await page.keyboard.press('ArrowDown');
    const view = await untilView(client, (v) => (v.assertive?.at(-1) === 'Игра, 2 из 4' ? null
      : `the assertive region says ${JSON.stringify(v.assertive)}`), 'the moved box said at once');
    assert.deepEqual(view.assertive, ['Игра, 2 из 4'], 'an urgent line replaces the one before');
    assert.equal(view.polite.at(-1), MENU_SAID, 'the menu\'s lines are not one update in the screen\'s order');
    assert.equal(view.canvas, false, 'the canvas is in the accessibility tree');
    assert.deepEqual(await page.evaluate(() => ['rows', 'said', 'said-at-once'].map((id) =>
      document.getElementById(id).lang)), ['ru', 'ru', 'ru']);
    // F4 reaches the module as a press, and its speech channel answers;
    // asked again, it says the same words as a new update.
    const state = 'Главное меню. Игра, 2 из 4';
    let before = view.assertive.at(-1);
    for (const time of ['first', 'second', 'third']) {
      await page.keyboard.press('F4');
      before = await newUpdate(client, 'assertive', before, state, `the state asked by F4 a ${time} time`);
    }
  });

  await step('a turn: the computer\'s city and the letter the player needs next', async () => {
    await page.keyboard.press('Enter');
    await untilView(client, politeHas('KRAVIT. Москва. Вам на «А»'), 'the game\'s screen and first letter, in order');
    const city = playerCities('а').find((c) => /^[а-я]+$/.test(c) && c !== 'абакан');
    await client.send('Input.insertText', { text: city });
    await page.keyboard.press('Enter');
    const answers = computerCities(handedOn(city));
    const turn = /^(.+)\. Вам на «(.)»$/;
    const view = await untilView(client, (v) => {
      const [, answer, letter] = turn.exec(v.polite?.at(-1) ?? '') ?? [];
      return answers.includes(answer) && letter === handedOn(answer).toUpperCase() ? null
        : `the polite region ends ${JSON.stringify(v.polite?.at(-1))}, not a city for "${handedOn(city)}" ` +
          'and the letter it hands on';
    }, `the computer's answer to ${city}`);
    const answer = turn.exec(view.polite.at(-1))[1];
    // Each row of the game says whose city stands where.
    assert.deepEqual(view.rows, ['KRAVIT', `Компьютер: Москва. Вы: ${city}`, `Компьютер: ${answer}`]);
    assert.ok(view.polite.length <= 10, `the polite region keeps ${view.polite.length} updates`);
  });

  await step('the same refusal twice, and F2 twice: each a new update, the speech log as it was', async () => {
    let before = (await readerView(client)).polite.at(-1);
    for (const time of ['first', 'second', 'third']) {
      await page.keyboard.press('Enter');
      before = await newUpdate(client, 'polite', before, 'Ничего не введено', `nothing typed, a ${time} time`);
    }
    let asked = (await readerView(client)).assertive.at(-1);
    for (const time of ['first', 'second']) {
      await page.keyboard.press('F2');
      asked = await newUpdate(client, 'assertive', asked, 'Ничего не введено', `F2 a ${time} time`);
    }
    const log = await page.evaluate(() => window.kravit.speechLog());
    assert.ok(!log.includes(MARK), 'the speech log has the marks');
    assert.deepEqual(log.split('\n').filter((l) => l.endsWith('\tНичего не введено')).map((l) => l.split('\t')[1]),
      ['polite', 'polite', 'polite', 'urgent', 'urgent']);
    // At the menu again a reload asks nothing.
    await page.keyboard.press('F10');
    await page.keyboard.press('Enter');
    await untilView(client, politeEndsWith('Вы сдались. Нажмите любую клавишу, чтобы вернуться в меню.'), 'given up');
  });
});

// The browser's speech synthesis as the page sees it, recording what it is
// asked: an English voice listed before the Russian one, from the start, or
// never (a browser without a speech server), or once the test calls
// window.listVoices() (a browser slow to list them).
const speechStub = (listed = 'now') => `{
  window.spoken = [];
  class Utterance extends EventTarget {
    constructor(text) { super(); this.text = text; this.lang = ''; this.voice = null; }
  }
  const voices = [{ name: 'English', lang: 'en-US', localService: true },
                  { name: 'Русский', lang: 'ru-RU', localService: true }];
  const synth = new EventTarget();
  let listed = ${listed === 'now'} ? voices : [];
  synth.getVoices = () => listed;
  window.listVoices = () => {
    listed = voices;
    synth.dispatchEvent(new Event('voiceschanged'));
  };
  synth.speak = (u) => window.spoken.push(['speak', u.text, u.lang, u.voice?.name ?? null]);
  synth.cancel = () => window.spoken.push(['cancel']);
  Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true });
  window.SpeechSynthesisUtterance = Utterance;
}`;

test('Озвучка: the same lines aloud, remembered, Ctrl+F9 too; Tab reaches the buttons', { timeout: 300000 }, async (t) => {
  const page = await site.newPage();
  t.after(() => page.close());
  const said = recordConsole(page);
  await page.evaluateOnNewDocument(speechStub());
  const step = chainedSteps(t, said);
  const spoken = () => page.evaluate(() => window.spoken.splice(0));
  const pressed = () => page.evaluate(() => document.getElementById('speech').getAttribute('aria-pressed'));
  const remembered = () => page.evaluate(() => localStorage.getItem('kravit-speech'));
  const focused = () => page.evaluate(() => document.activeElement?.id);
  const voiced = (text) => ['speak', text, 'ru-RU', 'Русский'];
  const urgently = (text) => [['cancel'], voiced(text)];
  // Waits until the stub has been asked `want` (a list of calls), then
  // takes them.
  const hears = async (want, what) => {
    await page.waitForFunction((n) => window.spoken.length >= n, { timeout: 20000 }, want.length)
      .catch(() => {});
    assert.deepEqual(await spoken(), want, what);
  };

  await step('Tab and Shift+Tab move between the field and the buttons; Enter and Space press them', async () => {
    await page.goto(gameUrl(), { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module?.kravitWeb !== undefined, { timeout: 60000 });
    assert.equal(await focused(), 'keys');
    assert.equal(await pressed(), 'false');
    const outline = () => page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0;
    });
    for (const [key, want] of [['Tab', 'speech'], ['Tab', 'full-screen'], ['Shift+Tab', 'speech']]) {
      if (key === 'Shift+Tab') {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      } else {
        await page.keyboard.press(key);
      }
      assert.equal(await focused(), want, `${key} went elsewhere`);
      assert.ok(await outline(), `the focused ${want} has no outline`);
    }
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(), 'keys');
    assert.equal(await page.evaluate(() => document.getElementById('screen').classList.contains('keyed')), true,
      'the picture does not show that the field has the focus');
    // The module is told of no key pressed on a button.
    await page.evaluate(() => {
      window.handed = [];
      const push = Module.kravitWeb.push;
      const { keyDown } = Module.kravitWeb.EventKind;
      Module.kravitWeb.push = (e) => { if (e.kind === keyDown && e.code) window.handed.push(e.code); push(e); };
    });
    for (const [key, on] of [['Enter', 'true'], ['Space', 'false'], ['Enter', 'true']]) {
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'speech');
      await page.keyboard.press(key);
      assert.equal(await pressed(), on, `${key} on the button`);
      assert.equal(await focused(), 'keys', 'the game\'s field has the focus back');
      await hears(urgently(on === 'true' ? 'Озвучка включена' : 'Озвучка выключена'), `${key} on the button`);
      assert.equal(await remembered(), on === 'true' ? 'on' : 'off');
    }
    assert.deepEqual(await page.evaluate(() => window.handed), [], 'a key pressed on a button reached the game');
  });

  await step('on: the title\'s line, the menu in turn, the moved box at once', async () => {
    await page.waitForFunction((l) => window.spoken.some((s) => s[1] === l), { timeout: TITLE_TIMEOUT }, TITLE_LINE);
    await hears([voiced(TITLE_LINE)], 'the title\'s line, in turn');
    await page.keyboard.press('Space');
    await hears([...MENU_ROWS, 'Правила, 1 из 4'].map(voiced), 'the menu, in turn');
    await page.keyboard.press('ArrowDown');
    await hears(urgently('Игра, 2 из 4'), 'the moved box, at once');
  });

  const ctrlF9 = async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('F9');
    await page.keyboard.up('Control');
  };
  await step('Ctrl+F9 turns it off and on again, the page says which; plain F9 is the game\'s', async () => {
    await ctrlF9();
    await hears(urgently('Озвучка выключена'), 'Ctrl+F9, off');
    assert.equal(await pressed(), 'false');
    assert.equal(await remembered(), 'off');
    await page.keyboard.press('F9');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => document.getElementById('said-at-once').textContent === 'Правила, 1 из 4',
      { timeout: 20000 });
    assert.deepEqual(await spoken(), [], 'spoken while off');
    assert.equal(await pressed(), 'false', 'plain F9 turned the voice on');
    await ctrlF9();
    await hears(urgently('Озвучка включена'), 'Ctrl+F9, on');
    assert.equal(await pressed(), 'true');
  });

  await step('after a reload it is on still', async () => {
    await page.reload({ waitUntil: 'load' });
    assert.equal(await pressed(), 'true');
    await page.waitForFunction((l) => window.spoken.some((s) => s[1] === l), { timeout: TITLE_TIMEOUT }, TITLE_LINE);
    await hears([voiced(START_LINE), voiced(TITLE_LINE)], 'the title\'s lines after the reload');
  });
});

// A browser that cannot say anything: without speech synthesis, or with
// no voice for it (Debian's Chromium without --enable-speech-dispatcher).
const NO_VOICE = /^Озвучка молчит: браузер не нашёл голоса\..*--enable-speech-dispatcher\.$/;
const voiceCases = [
  { what: 'no speech synthesis', stub: 'Object.defineProperty(window, \'speechSynthesis\', { value: undefined });',
    press: 'ctrl+F9' },
  { what: 'no voice', stub: speechStub('never'), press: 'button' },
  { what: 'no voice, remembered on', stub: `${speechStub('never')}; localStorage.setItem('kravit-speech', 'on');` },
  { what: 'a voice listed late', stub: speechStub('when told'), press: 'ctrl+F9', listed: true },
];
for (const c of voiceCases) test(`Озвучка with ${c.what}`, { timeout: 120000 }, async (t) => {
  const page = await site.newPage();
  t.after(() => page.close());
  const said = recordConsole(page);
  // Off, whatever the tests before left in the browser.
  await page.evaluateOnNewDocument(`localStorage.removeItem('kravit-speech'); ${c.stub}`);
  const client = await page.createCDPSession();
  const status = () => page.evaluate(() => document.getElementById('message').textContent);
  const pressed = () => page.evaluate(() => document.getElementById('speech').getAttribute('aria-pressed'));
  try {
    await page.goto(gameUrl(), { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module?.kravitWeb !== undefined, { timeout: 60000 });
    if (c.press === 'button') {
      await page.click('#speech');
    } else if (c.press) {
      await page.keyboard.down('Control');
      await page.keyboard.press('F9');
      await page.keyboard.up('Control');
    }
    if (c.listed) {
      await new Promise((r) => setTimeout(r, 300));
      await page.evaluate(() => window.listVoices());
      await page.waitForFunction(() => document.getElementById('speech').getAttribute('aria-pressed') === 'true',
        { timeout: 20000 });
      assert.deepEqual(await page.evaluate(() => window.spoken.filter((s) => s[0] === 'speak').map((s) => s[1])),
        ['Озвучка включена']);
      assert.equal(await status(), '', 'the status line says something');
      return;
    }
    await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('message').textContent),
      { timeout: 20000 }, NO_VOICE.source).catch(() => {});
    assert.match(await status(), NO_VOICE, 'the status line');
    const view = await untilView(client, (v) => (NO_VOICE.test(v.assertive?.at(-1) ?? '') ? null
      : `the assertive region says ${JSON.stringify(v.assertive)}`), 'the screen reader told');
    assert.equal(view.assertive.length, 1);
    assert.equal(await pressed(), 'false', 'the button looks pressed with nothing to say');
    // Only what came while the page still waited to hear of a voice: the
    // title's first line, as the run began.
    const spokeBefore = (await page.evaluate(() => (window.spoken ?? []).filter((s) => s[0] === 'speak')))
      .map((s) => s[1]);
    assert.ok(spokeBefore.every((l) => l === START_LINE), `spoken: ${JSON.stringify(spokeBefore)}`);
  } catch (e) {
    e.message += said.length ? `\npage said:\n${said.join('\n')}` : '';
    throw e;
  }
});
