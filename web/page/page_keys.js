// The page's keys and a phone's text, handed raw to the module: the host
// translates them as the window does.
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
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
           (e.getModifierState && e.getModifierState('CapsLock') ? 16 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? 32 : 0);
  }
  // The browser keeps its own shortcuts but for the keys the game needs.
  const gameKeys = new Set(['F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9', 'F10', 'ArrowUp',
    'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Backspace', 'Tab', 'Enter', 'NumpadEnter', 'Escape',
    'Space', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'ControlRight', 'Pause']);
  function oneCharacter(text) {
    return [...text].length === 1 ? text : '';
  }
  function startAudio() {
    if (Module.kravitWeb) Module.kravitWeb.startAudio();
  }

  window.addEventListener('keydown', e => {
    startAudio();
    // A phone's keyboard and input methods send their text as input.
    if (e.isComposing || e.keyCode === 229 || e.key === 'Unidentified' || e.key === 'Process') return;
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();  // only a key's own event may ask for it
      return;
    }
    if (e.metaKey) return;
    const text = oneCharacter(e.key);
    if (gameKeys.has(e.code) || text || e.ctrlKey && !e.altKey && /^Key[A-Z]$/.test(e.code)) {
      // Ctrl+R, Ctrl+W and the like stay the browser's.
      if (!(e.ctrlKey && /^Key[RWTNLQ]$/.test(e.code))) e.preventDefault();
    }
    hand({ kind: 1, code: e.code, text: text, modifiers: modifiers(e), repeat: e.repeat });
  }, true);
  window.addEventListener('keyup', e => {
    if (e.isComposing || e.keyCode === 229) return;
    hand({ kind: 2, code: e.code, modifiers: modifiers(e) });
  }, true);
  window.addEventListener('blur', () => hand({ kind: 4 }));

  // Text with no key event of its own: virtual keyboards, input methods,
  // a tool's inserted text.
  keys.addEventListener('beforeinput', e => {
    if (e.inputType === 'deleteContentBackward') {
      e.preventDefault();
      hand({ kind: 1, code: 'Backspace', modifiers: 0 });
      hand({ kind: 2, code: 'Backspace', modifiers: 0 });
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      hand({ kind: 1, code: 'Enter', modifiers: 0 });
      hand({ kind: 2, code: 'Enter', modifiers: 0 });
    } else if (e.inputType === 'insertText' && e.data) {
      e.preventDefault();
      hand({ kind: 3, text: e.data });
    }
  });
  keys.addEventListener('compositionend', e => {
    if (e.data) hand({ kind: 3, text: e.data });
    keys.value = '';
  });
  keys.addEventListener('input', () => {
    if (!keys.matches(':focus') || keys.value === '') return;
    keys.value = '';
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

  if (matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window) touchKeys.hidden = false;
  touchKeys.addEventListener('pointerdown', e => {
    const code = e.target.dataset && e.target.dataset.key;
    if (!code) return;
    e.preventDefault();
    startAudio();
    hand({ kind: 1, code: code, modifiers: 0 });
    hand({ kind: 2, code: code, modifiers: 0 });
  });
  page.focusKeys = focusKeys;
})();
