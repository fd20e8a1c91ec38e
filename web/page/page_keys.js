// The page's keys and a phone's text, handed raw to the module: the host
// translates them as the window does. The browser keeps every key the
// programs do not read; a game being played is not left without asking.
'use strict';
(function() {
  const page = window.kravitPageParts;
  const screen = document.getElementById('screen');
  const keys = document.getElementById('keys');
  const touchKeys = document.getElementById('touch-keys');
  const toggleFullScreen = page.toggleFullScreen;

  function hand(event) {
    if (Module.kravitWeb) Module.kravitWeb.push(event);
  }
  function press(code) {
    hand({ kind: 1, code: code, modifiers: 0 });
    hand({ kind: 2, code: code, modifiers: 0 });
  }
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
           (e.getModifierState && e.getModifierState('CapsLock') ? 16 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? 32 : 0);
  }
  function startAudio() {
    if (Module.kravitWeb) Module.kravitWeb.startAudio();
  }

  // The keys the programs read besides the characters: the line's Enter,
  // Backspace, Esc and Left, the menu's arrows, the game's F10; and the
  // host's own: Right Ctrl switches the layout, Pause mutes. F12 and
  // Print Screen stay the browser's: the page has buttons of its own.
  const gameKeys = new Set(['Enter', 'NumpadEnter', 'Backspace', 'Escape', 'ArrowUp', 'ArrowDown',
    'ArrowLeft', 'ArrowRight', 'F10', 'ControlRight', 'Pause']);
  function oneCharacter(text) {
    return [...text].length === 1 ? text : '';
  }
  // AltGr types characters; any other Ctrl, Alt or Meta chord is the
  // browser's (zoom, find, tabs, history), no program reading one.
  function chord(e) {
    const altGraph = e.getModifierState && e.getModifierState('AltGraph') || e.ctrlKey && e.altKey;
    return e.metaKey || (e.ctrlKey || e.altKey) && !altGraph;
  }
  function programsKey(e) {
    if (e.code === 'ControlRight') return true;
    if (chord(e)) return false;
    return gameKeys.has(e.code) || gameKeys.has(e.key) || oneCharacter(e.key) !== '';
  }

  window.addEventListener('keydown', e => {
    startAudio();
    // A phone's keyboard and input methods send their text into the field.
    if (e.keyCode === 229 || e.key === 'Unidentified' || e.key === 'Process') return;
    const enter = e.key === 'Enter' || e.code === 'Enter' || e.code === 'NumpadEnter';
    if (e.altKey && enter) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();  // only a key's own event may ask for it
      return;
    }
    // A composition's own keys edit it, but Enter ends the line.
    if ((composing || e.isComposing) && !enter) return;
    if (!programsKey(e)) {
      // Nothing typed, but a held Right Ctrl is no longer alone.
      hand({ kind: 1, code: '', text: '', modifiers: modifiers(e), repeat: e.repeat });
      return;
    }
    e.preventDefault();
    // A phone's keyboard may name its keys without a place on a keyboard.
    const code = e.code === '' && gameKeys.has(e.key) ? e.key : e.code;
    const down = { kind: 1, code: code, text: oneCharacter(e.key), modifiers: modifiers(e), repeat: e.repeat };
    if (enter) {
      enterLine(down);
      return;
    }
    hand(down);
    if (code === 'Backspace') dropLastOfField();
    else if (code === 'Escape') clearField();  // the line is erased whole
  }, true);
  window.addEventListener('keyup', e => {
    if (e.keyCode === 229 || composing || e.isComposing) return;
    hand({ kind: 2, code: e.code, modifiers: modifiers(e) });
  }, true);
  window.addEventListener('blur', () => hand({ kind: 4 }));

  // Text with no key event of its own (a phone's keyboard, an input method,
  // a paste, an autocorrection) lands in the field: its text since the last
  // Enter is what the player typed. The module is handed what changed since
  // it was handed last, as Backspaces and characters, of the characters it
  // can show.
  let given = [];         // the field's characters the module has been handed
  let composing = false;
  const shown = /[\x20-\x7e\u0410-\u044f\u0401\u0451]/;
  function kept(text) {
    return [...text].filter(c => shown.test(c));
  }
  function handChanges(text) {
    const now = kept(text);
    let same = 0;
    while (same < given.length && same < now.length && given[same] === now[same]) ++same;
    for (let i = same; i < given.length; ++i) press('Backspace');
    for (const c of now.slice(same)) hand({ kind: 3, text: c });
    given = now;
  }
  // A line break typed or pasted ends the line; the text after it begins
  // the next.
  function takeField() {
    const text = keys.value;
    const lineBreak = composing ? null : /\r\n|\r|\n/.exec(text);
    if (!lineBreak) {
      handChanges(text);
      return;
    }
    handChanges(text.slice(0, lineBreak.index));
    press('Enter');
    given = [];
    keys.value = text.slice(lineBreak.index + lineBreak[0].length);
    takeField();
  }
  // Setting the value ends a composition, whose text has been handed
  // already: what the input method does with it after is not the line's.
  function clearField() {
    keys.value = '';
    given = [];
    composing = false;
  }
  function dropLastOfField() {
    if (given.length === 0) return;
    given.pop();
    keys.value = given.join('');
    composing = false;
  }
  // Enter from a key (its own key-down given), a phone's keyboard or the
  // touch row: the field's text as it stands, a composition's included, is
  // the line.
  function enterLine(down) {
    takeField();
    if (down) hand(down);
    else press('Enter');
    clearField();
  }

  keys.addEventListener('beforeinput', e => {
    if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      enterLine();
    } else if (e.inputType === 'insertText' && e.data && !composing && !e.isComposing) {
      // The page puts it in the field itself: the same whether the browser
      // would have, or the event is a tool's own.
      e.preventDefault();
      keys.setRangeText(e.data, keys.selectionStart, keys.selectionEnd, 'end');
      takeField();
    } else if (e.inputType === 'deleteContentBackward' && keys.value === '') {
      // Nothing of the field's to erase: the line may hold typed keys.
      e.preventDefault();
      press('Backspace');
    }
  });
  keys.addEventListener('compositionstart', () => { composing = true; });
  keys.addEventListener('compositionend', () => {
    composing = false;
    takeField();
  });
  keys.addEventListener('input', e => {
    if (e.isComposing) composing = true;
    takeField();
  });

  function focusKeys() {
    keys.focus({ preventScroll: true });
  }
  // On a phone this opens its keyboard; some only within a tap's own click.
  screen.addEventListener('pointerdown', () => {
    startAudio();
    focusKeys();
  });
  screen.addEventListener('click', focusKeys);
  window.addEventListener('load', focusKeys);
  document.addEventListener('visibilitychange', () => { if (!document.hidden) focusKeys(); });

  // The touch row stays at the bottom of what the player sees, above a
  // phone's keyboard and within a zoom.
  const viewport = window.visualViewport;
  function placeTouchKeys() {
    if (touchKeys.hidden || !viewport) return;
    const layoutHeight = document.documentElement.clientHeight;
    const covered = viewport.offsetTop + viewport.height < layoutHeight - 1 || viewport.scale !== 1 ||
                    viewport.offsetLeft !== 0;
    if (!covered) {
      touchKeys.style.position = touchKeys.style.transform = '';
      return;
    }
    const rise = viewport.offsetTop + viewport.height - layoutHeight;
    touchKeys.style.position = 'fixed';
    touchKeys.style.transform =
      `translate(${viewport.offsetLeft}px, ${rise}px) scale(${1 / viewport.scale})`;
  }
  if (viewport) {
    viewport.addEventListener('resize', placeTouchKeys);
    viewport.addEventListener('scroll', placeTouchKeys);
  }
  if (matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window) {
    touchKeys.hidden = false;
    placeTouchKeys();
  }
  touchKeys.addEventListener('pointerdown', e => {
    const code = e.target.dataset && e.target.dataset.key;
    if (!code) return;
    e.preventDefault();  // the field keeps the focus, and a phone its keyboard
    startAudio();
    if (code === 'Enter') {
      enterLine();
      return;
    }
    press(code);
    if (code === 'Backspace') dropLastOfField();
    else if (code === 'Escape') clearField();
  });

  // A city is stored as soon as it is added; only a game would be lost.
  window.addEventListener('beforeunload', e => {
    if (!Module.kravitWeb || !Module.kravitWeb.gameInProgress) return;
    e.preventDefault();
    e.returnValue = '';
  });

  page.focusKeys = focusKeys;
})();
