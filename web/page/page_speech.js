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
  const page = window.kravitPageParts;
  // Enough to read back the lines of one screen; older ones go.
  const LINES_KEPT = 10;
  const REMEMBERED = 'kravit-speech';
  const synth = window.speechSynthesis;

  function lineOf(text) {
    const line = document.createElement('p');
    line.textContent = text;
    return line;
  }
  // A new node each time, so that a line said again is read again.
  function announce(text, urgent) {
    if (urgent) {
      saidAtOnce.replaceChildren(lineOf(text));
    } else {
      said.append(lineOf(text));
      while (said.childElementCount > LINES_KEPT) said.firstElementChild.remove();
    }
    if (speaking) speak(text, urgent);
  }

  // One item a row, those with nothing to read hidden (out of the
  // accessibility tree): a reader moves from words to words.
  function rows(count) {
    const items = [];
    for (let i = 0; i < count; ++i) {
      const item = document.createElement('li');
      item.hidden = true;
      items.push(item);
    }
    rowList.replaceChildren(...items);
  }
  function row(index, text) {
    const item = rowList.children[index];
    if (!item) return;
    item.textContent = text;
    item.hidden = text === '';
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
  function toggleSpeech() {
    if (!synth) return;
    setSpeaking(!speaking);
    try {
      localStorage.setItem(REMEMBERED, speaking ? 'on' : 'off');
    } catch (e) {
      // A browser that keeps nothing for the site: on for this visit only.
    }
    // Said at once, whatever was being said.
    speak(speaking ? 'Озвучка включена' : 'Озвучка выключена', true);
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
    for (const kind of ['keydown', 'pointerdown'])
      window.addEventListener(kind, () => { if (held.length) sayHeld(); }, true);
  } else {
    button.disabled = true;
    button.title = 'Браузер не умеет говорить';
  }
  button.addEventListener('click', () => {
    toggleSpeech();
    page.focusKeys();
  });

  Object.assign(Module.kravitPage, { announce, rows, row, toggleSpeech });
})();
