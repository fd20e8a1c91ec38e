// The page around the module: the canvas and its scaling, the page's keys
// and a phone's text handed to the program, full screen, pictures saved,
// and `window.kravit` for players' tools and tests.
'use strict';
(function() {
  const params = new URLSearchParams(location.search);
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('picture');
  const keys = document.getElementById('keys');
  const message = document.getElementById('message');
  const touchKeys = document.getElementById('touch-keys');
  const context = canvas.getContext('2d');
  const source = document.createElement('canvas');  // the picture at its own size
  const sourceContext = source.getContext('2d');
  let picture = null;
  let placed = '';
  let finished;
  const done = new Promise(resolve => { finished = resolve; });

  const kravit = window.kravit = {
    shots: [],
    errors: [],
    frameLog: [],
    layout: 'LAT',
    done: done,
    firstPictureAt: undefined,
    soundLog() {
      if (!window.Module || !Module.FS) return '';
      try {
        Module._fflush(0);
        return Module.FS.readFile('/sound.log', { encoding: 'utf8' });
      } catch (e) {
        return '';
      }
    },
    screenshot() {
      return picture ? pngOf(picture) : '';
    },
  };

  function pngOf(image) {
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    c.getContext('2d').putImageData(image, 0, 0);
    return c.toDataURL('image/png');
  }

  // The picture scaled up by whole pixels into the canvas, which the page
  // then stretches smoothly onto the largest 4:3 rectangle of the box, at
  // the device's own pixels: the browser's compositor does the stretch.
  function draw(image) {
    if (image) {
      picture = image;
      if (kravit.firstPictureAt === undefined) kravit.firstPictureAt = performance.now();
      if (logFrames) kravit.frameLog.push(performance.now() / 1000);
    }
    if (!picture) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, Math.round(screen.clientHeight * ratio));
    const at = Module._kravit_web_placement(width, height, picture.width, picture.height) >> 2;
    const [x, y, w, h, kx, ky] = Module.HEAP32.subarray(at, at + 6);
    const sw = picture.width * kx, sh = picture.height * ky;
    const placement = `${ratio} ${x} ${y} ${w} ${h}`;
    if (placement !== placed) {
      Object.assign(canvas.style, { left: `${x / ratio}px`, top: `${y / ratio}px`,
                                    width: `${w / ratio}px`, height: `${h / ratio}px` });
      placed = placement;
    }
    if (canvas.width !== sw || canvas.height !== sh) {
      canvas.width = sw;
      canvas.height = sh;
    }
    if (source.width !== picture.width || source.height !== picture.height) {
      source.width = picture.width;
      source.height = picture.height;
    }
    sourceContext.putImageData(picture, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, sw, sh);
  }
  const logFrames = params.get('framelog') === '1';
  new ResizeObserver(() => draw(null)).observe(screen);

  function report(line) {
    kravit.errors.push(line);
    console.error(line);
    message.textContent = line;
  }

  window.Module = {
    canvas: canvas,
    print: line => console.log(line),
    printErr: report,
    kravitPage: {
      option: name => params.get(name),
      // The frame log's zero is the host's time 0, as the sound log's is.
      started(ms) {
        if (logFrames) kravit.frameLog.unshift(ms / 1000);
      },
      draw: draw,
      shot(name, image) {
        kravit.shots.push({ name: name, png: pngOf(image) });
      },
      title(text, russian) {
        document.title = text;
        kravit.layout = russian ? 'РУС' : 'LAT';
      },
      report: report,
      notStored(why) {
        console.warn(`KRAVIT: the player's files could not be stored: ${why}`);
        message.textContent = 'Браузер не сохранил города: после перезагрузки их не будет.';
      },
      done(status) {
        kravit.status = status;
        if (!params.has('script')) message.textContent = 'Игра окончена. Обновите страницу, чтобы сыграть снова.';
        finished(status);
      },
    },
  };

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

  function toggleFullScreen() {
    const page = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
  }
  document.getElementById('full-screen').addEventListener('click', () => {
    toggleFullScreen();
    focusKeys();
  });
  document.getElementById('save-picture').addEventListener('click', () => {
    const png = kravit.screenshot();
    if (png) {
      const link = document.createElement('a');
      const now = new Date();
      const two = n => String(n).padStart(2, '0');
      link.download = `kravit-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
                      `${two(now.getHours())}-${two(now.getMinutes())}-${two(now.getSeconds())}.png`;
      link.href = png;
      link.click();
    }
    focusKeys();
  });
})();
