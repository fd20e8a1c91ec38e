// What the programs say, for a player who cannot see the screen: their
// lines in two live regions a screen reader reads (in turn, and at once),
// the screen's text rows as a list it can read row by row, and the page's
// own voice (the browser's speech synthesis) for players without one,
// turned on and off by the Озвучка button or F9 and remembered.
'use strict';
(function() {
  const said = document.getElementById('said');
  const saidAtOnce = document.getElementById('said-at-once');
  const rowList = document.querySelector('#rows ul');
  const button = document.getElementById('speech');
  const message = document.getElementById('message');
  const page = window.kravitPageParts;
  // Enough to read back the lines of one screen, or what was said at the
  // last few waits; older ones go.
  const LINES_KEPT = 10;
  const REMEMBERED = 'kravit-speech';
  const synth = window.speechSynthesis;

  function lineOf(text) {
    const line = document.createElement('p');
    line.textContent = text;
    return line;
  }
  // A screen reader (Orca) drops an update whose text is the one before,
  // whichever region: the same words again carry a mark of no width and
  // no sound, every other time, so that each differs from the one before.
  const MARK = '\u200b';
  let lastText = null, lastMarked = false;
  function distinct(text) {
    const marked = text === lastText && !lastMarked;
    lastText = text;
    lastMarked = marked;
    return marked ? text + MARK : text;
  }
  // The lines of one stretch between the program's waits, one sentence
  // after another.
  function joined(lines) {
    return lines.reduce((out, line) => (out === '' ? line : `${out}${/[.!?…:;]$/.test(out) ? ' ' : '. '}${line}`), '');
  }
  // Nodes added together reach a screen reader in any order (Chromium's):
  // the lines said in turn until the program waits go out as one node, in
  // the order said. The program's flow runs in one task of the page until
  // it waits (its stack put aside), so the end of that task is its wait.
  let inTurn = [];
  function sayInTurn() {
    if (!inTurn.length) return;
    const text = joined(inTurn);
    inTurn = [];
    said.append(lineOf(distinct(text)));
    while (said.childElementCount > LINES_KEPT) said.firstElementChild.remove();
  }
  function announce(text, urgent) {
    if (urgent) {
      // What came before it in this stretch, first.
      sayInTurn();
      saidAtOnce.replaceChildren(lineOf(distinct(text)));
    } else {
      if (!inTurn.length) queueMicrotask(sayInTurn);
      inTurn.push(text);
    }
    if (speaking) speak(text, urgent);
  }

  // One item a row, those with nothing to read hidden (out of the
  // accessibility tree): a reader moves from words to words.
  const readings = [], cells = [];
  function rows(count) {
    const items = [];
    for (let i = 0; i < count; ++i) {
      const item = document.createElement('li');
      item.hidden = true;
      items.push(item);
    }
    readings.length = cells.length = 0;
    rowList.replaceChildren(...items);
    rowList.hidden = true;
  }
  function row(index, text, rowCells = '') {
    if (!rowList.children[index]) return;
    readings[index] = text;
    cells[index] = rowCells;
    showRow(index);
  }
  function showRow(index) {
    const item = rowList.children[index];
    const text = readings[index] ?? '';
    const reading = whoseWords(index) ?? text;
    if (item.textContent !== reading) item.textContent = reading;
    item.hidden = text === '';
    // A list with no row to read (a picture with no text) is no list at all.
    if (!item.hidden) rowList.hidden = false;
    else if (!rowList.hidden && ![...rowList.children].some(i => !i.hidden)) rowList.hidden = true;
  }
  // The columns the program named (whose city stands where, on the game's
  // page): a row whose words begin at those columns says whose each is.
  // The picture shows it by the side; the list says it.
  let named = [];
  function columns(names) {
    named = names.filter(n => n.column >= 1).sort((a, b) => a.column - b.column);
    for (let i = 0; i < rowList.children.length; ++i) showRow(i);
  }
  function whoseWords(index) {
    if (!named.length) return null;
    const line = cells[index] ?? '';
    // Words before the first named column, or words that do not begin at a
    // named column or run from one into the next, are no such row.
    if (line.slice(0, named[0].column - 1).trim() !== '') return null;
    const parts = [];
    for (let i = 0; i < named.length; ++i) {
      const from = named[i].column - 1;
      const part = line.slice(from, i + 1 < named.length ? named[i + 1].column - 1 : undefined);
      if (part.trim() === '') continue;
      if (part[0] === ' ' || (from > 0 && line[from - 1] !== ' ')) return null;
      parts.push(`${named[i].name}: ${part.trim().replace(/ +/g, ' ')}`);
    }
    return parts.length ? parts.join('. ') : null;
  }

  // The page's voice: a Russian one where the browser has one.
  let voice = null;
  function chooseVoice() {
    const voices = synth.getVoices();
    const russian = v => /^ru([-_]|$)/i.test(v.lang);
    voice = voices.find(v => russian(v) && v.localService) || voices.find(russian) || null;
  }
  // Lines the browser would not say before the player's first key or
  // touch (Chromium's rule) are said then, unless that key made newer ones.
  let held = [];
  const activated = () => !navigator.userActivation || navigator.userActivation.hasBeenActive;
  function speak(text, urgent) {
    if (activated()) held = [];
    if (urgent) synth.cancel();
    const utterance = new SpeechSynthesisUtterance(text);
    utterance.lang = 'ru-RU';
    if (voice) utterance.voice = voice;
    utterance.addEventListener('error', e => {
      if (e.error !== 'not-allowed') return;
      held.push([text, urgent]);
      held = held.slice(-LINES_KEPT);
    });
    synth.speak(utterance);
  }
  function sayHeld() {
    setTimeout(() => {
      const lines = held;
      held = [];
      if (speaking) for (const [text, urgent] of lines) speak(text, urgent);
    }, 0);
  }

  let speaking = false;
  function setSpeaking(on) {
    speaking = on;
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    held = [];
  }
  function remember(on) {
    try {
      localStorage.setItem(REMEMBERED, on ? 'on' : 'off');
    } catch (e) {
      // A browser that keeps nothing for the site: on for this visit only.
    }
  }
  // Said at once, whatever was being said.
  function switched(on) {
    if (on && message.textContent === NO_VOICE) page.say('');
    setSpeaking(on);
    remember(on);
    speak(on ? 'Озвучка включена' : 'Озвучка выключена', true);
  }

  // Whether the browser has a voice at all: Chromium lists its voices a
  // moment after it is asked (and none without a speech server, Debian's
  // without --enable-speech-dispatcher), so an empty list is waited on.
  const VOICES_AWAITED_MS = 2000;
  function voiceFound() {
    if (!synth) return Promise.resolve(false);
    if (synth.getVoices().length) return Promise.resolve(true);
    return new Promise(resolve => {
      const listed = () => { if (synth.getVoices().length) done(); };
      const done = () => {
        clearTimeout(timer);
        synth.removeEventListener('voiceschanged', listed);
        resolve(synth.getVoices().length > 0);
      };
      const timer = setTimeout(done, VOICES_AWAITED_MS);
      synth.addEventListener('voiceschanged', listed);
    });
  }
  // Without a voice the button would only look pressed: the page says why
  // under the picture, and to a screen reader.
  const NO_VOICE = 'Озвучка молчит: браузер не нашёл голоса. Включите экранный диктор ' +
                   'или запустите Chromium с --enable-speech-dispatcher.';
  function noVoice() {
    page.say(NO_VOICE);
    saidAtOnce.replaceChildren(lineOf(distinct(NO_VOICE)));
  }

  let asked = 0;  // the latest press, which alone is answered
  function toggleSpeech() {
    const press = ++asked;
    if (speaking || (synth && synth.getVoices().length)) {
      switched(!speaking);
      return;
    }
    voiceFound().then(found => {
      if (press !== asked || speaking) return;
      if (found) switched(true);
      else noVoice();
    });
  }

  if (synth) {
    chooseVoice();
    synth.addEventListener('voiceschanged', chooseVoice);
    let remembered = null;
    try {
      remembered = localStorage.getItem(REMEMBERED);
    } catch (e) {
      // Nothing remembered.
    }
    setSpeaking(remembered === 'on');
    // Remembered on, in a browser that has no voice this time.
    if (speaking) voiceFound().then(found => {
      if (found || !speaking || asked) return;
      setSpeaking(false);
      noVoice();
    });
    for (const kind of ['keydown', 'pointerdown'])
      window.addEventListener(kind, () => { if (held.length) sayHeld(); }, true);
  }
  button.addEventListener('click', () => {
    toggleSpeech();
    page.focusKeys();
  });

  Object.assign(Module.kravitPage, { announce, rows, row, columns, toggleSpeech });
})();
