// The page around the module: the canvas and its scaling, full screen,
// pictures saved, and `window.kravit` for players' tools and tests; the
// keys are page_keys.js's, what is said page_speech.js's.
'use strict';
(function() {
  const params = new URLSearchParams(location.search);
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('picture');
  const message = document.getElementById('message');
  const context = canvas.getContext('2d');
  const source = document.createElement('canvas');  // the picture at its own size
  const sourceContext = source.getContext('2d');
  let picture = null;
  let placed = '';
  // ?scaling=crt: a tube's scanlines over the picture, drawn by the page.
  const scanlines = params.get('scaling') === 'crt' ? document.createElement('div') : null;
  if (scanlines) {
    scanlines.id = 'scanlines';
    scanlines.hidden = true;
    canvas.after(scanlines);
  }
  let finished, pictured;
  const done = new Promise(resolve => { finished = resolve; });
  const shown = new Promise(resolve => { pictured = resolve; });

  const kravit = window.kravit = {
    shots: [],
    errors: [],
    frameLog: [],
    layout: 'LAT',
    done: done,
    firstPictureAt: undefined,
    soundLog: () => logOf('/sound.log'),
    // What was said, as KRAVIT_SPEECH_LOG has it (scripts, ?speechlog=1).
    speechLog: () => logOf('/speech.log'),
    screenshot() {
      return picture ? pngOf(picture) : '';
    },
  };

  function logOf(path) {
    if (!window.Module || !Module.FS) return '';
    try {
      Module._fflush(0);
      return Module.FS.readFile(path, { encoding: 'utf8' });
    } catch (e) {
      return '';
    }
  }

  // FNV-1a of the bytes, eight hex digits.
  function checksum(bytes) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 0x01000193);
    return (hash >>> 0).toString(16).padStart(8, '0');
  }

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
      if (kravit.firstPictureAt === undefined) {
        kravit.firstPictureAt = performance.now();
        pictured();
      }
      if (logFrames) kravit.frameLog.push(performance.now() / 1000);
    }
    if (!picture) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, Math.round(screen.clientHeight * ratio));
    const at = Module._kravit_web_placement(width, height, picture.width, picture.height) >> 2;
    const [x, y, w, h, kx, ky] = Module.HEAP32.subarray(at, at + 6);
    const sw = picture.width * kx, sh = picture.height * ky;
    const placement = `${ratio} ${x} ${y} ${w} ${h} ${picture.height}`;
    if (placement !== placed) {
      const box = { left: `${x / ratio}px`, top: `${y / ratio}px`,
                    width: `${w / ratio}px`, height: `${h / ratio}px` };
      Object.assign(canvas.style, box);
      if (scanlines) placeScanlines(box, h, ratio);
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
  // The last device pixel of each source row darkened, as the window does,
  // where each source row has at least two.
  function placeScanlines(box, h, ratio) {
    const rows = picture.height;
    scanlines.hidden = h < 2 * rows;
    Object.assign(scanlines.style, box);
    scanlines.style.setProperty('--row', `${h / rows / ratio}px`);
    scanlines.style.setProperty('--pixel', `${1 / ratio}px`);
  }
  const logFrames = params.get('framelog') === '1';
  new ResizeObserver(() => draw(null)).observe(screen);

  // The programs' standard error is the console's, as a terminal's would be:
  // the player is told things by the page's own lines.
  function report(line) {
    kravit.errors.push(line);
    console.error(line);
  }

  // What the page's other scripts share: page_keys.js takes the keys,
  // page_files.js the player's own cities, page_app.js the installed app.
  const page = window.kravitPageParts = {
    params: params,
    toggleFullScreen: () => toggleFullScreen(),
    focusKeys: () => {},
    // Settled once the module has drawn its first picture.
    shown: shown,
    // A line of the page's own to the player, in Russian, under the picture.
    say(text) {
      message.textContent = text;
    },
  };

  const damagedFiles = [];  // the player's stored files found damaged
  const WAITING_FOR_STORAGE = 'Игра ждёт, пока браузер откроет хранилище городов…';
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
      // The browser's PNG of the picture, and a checksum of the bytes the
      // module handed over: a test tells a frame that differs from a PNG
      // that does.
      shot(name, image) {
        kravit.shots.push({ name: name, png: pngOf(image), rgba: checksum(image.data) });
      },
      title(text, russian) {
        document.title = text;
        kravit.layout = russian ? 'РУС' : 'LAT';
      },
      report: report,
      notStored(why) {
        console.warn(`kravit: the player's files could not be stored: ${why}`);
        page.say('Браузер не сохранил города: после перезагрузки их не будет.');
      },
      // No IndexedDB for the site (site data blocked, say): the game plays
      // on the page's own files.
      storageRefused(why) {
        console.warn(`kravit: the browser keeps no files for the site: ${why}`);
        page.say('Браузер не даёт хранить города: добавленные пропадут после перезагрузки.');
      },
      // The player's stored files are slow to come (or never will): the
      // page says what the game waits for, until the files or the deadline.
      waitingForStorage(waiting) {
        if (waiting) page.say(WAITING_FOR_STORAGE);
        else if (message.textContent === WAITING_FOR_STORAGE) page.say('');
      },
      damaged(name) {
        if (!damagedFiles.includes(name)) damagedFiles.push(name);
        page.say(`Повреждённые файлы в браузере пропущены, взяты файлы игры: ${damagedFiles.join(', ')}.`);
      },
      done(status) {
        kravit.status = status;
        if (!params.has('script')) page.say('Игра окончена. Обновите страницу, чтобы сыграть снова.');
        finished(status);
      },
    },
  };

  function toggleFullScreen() {
    const page = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
  }
  const focusKeys = () => page.focusKeys();
  document.getElementById('full-screen').addEventListener('click', () => {
    toggleFullScreen();
    focusKeys();
  });
  // In full screen the tools are hidden, and a phone has no Esc key.
  const leave = document.getElementById('leave-full-screen');
  const touch = matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;
  document.addEventListener('fullscreenchange', () => {
    leave.hidden = !(touch && document.fullscreenElement);
  });
  leave.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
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
