// The browser side of the web host: the host's clock and waits, the
// page's key and text events, the pictures, the spoken lines and the
// screen's text rows. The program's flow calls these from C++; the page
// (web.js) hands its events in through `Module.kravitWeb`. The speaker is
// web_audio_library.js's, the player's files web_files_library.js's.
mergeInto(LibraryManager.library, {
  // The kinds of the events handed to the C++ side, by the numbers it
  // reads them by (event_kind.h); the page has them as
  // Module.kravitWeb.EventKind.
  $KravitEventKind: { keyDown: 1, keyUp: 2, text: 3, focusLost: 4, pageRequest: 5 },
  $KravitEventKind__postset: 'Object.freeze(KravitEventKind);',

  $KravitWeb__deps: ['$KravitEventKind'],
  $KravitWeb__postset: 'KravitWeb.init();',
  $KravitWeb: {
    events: [],         // raw key, text and focus events, oldest first
    wake: null,         // resumes the program's wait, while it waits
    timer: null,
    startMs: 0,         // performance.now() at host time 0
    rate: 1,            // host milliseconds to one of the page's (?timescale=, for tests)
    picture: null,      // the ImageData most recently handed over
    pending: false,     // a picture the canvas has not drawn yet
    frameRequested: false,
    gameInProgress: false,  // told by the game; the page asks before it is left
    trapped: null,          // the keys the program has trapped, by their codes (a Set)
    init: function() {
      KravitWeb.startMs = performance.now();
      KravitWeb.EventKind = KravitEventKind;
      KravitWeb.trapped = new Set();
      Module.kravitWeb = KravitWeb;
      if (Module.kravitPage) {
        KravitWeb.rate = KravitWeb.rateOf(Module.kravitPage.option('timescale'));
        Module.kravitPage.started(KravitWeb.startMs);
      }
    },
    // ?timescale=N: the host's clock runs N times as fast as the page's, its
    // waits as much shorter, so that a test sees the live program's timed
    // stretches (the title's flight) whole, step by step, in less time.
    rateOf: function(value) {
      if (value === null || value === undefined) return 1;
      var rate = Number(value);
      if (value !== '' && isFinite(rate) && rate > 0) return rate;
      Module.kravitPage.report('kravit: timescale must be a number above 0, not "' + value + '"');
      return 1;
    },
    // The host's time at the page's `pageMs`, and the page's milliseconds
    // that `hostMs` of the host's take.
    hostMs: function(pageMs) {
      return (pageMs - KravitWeb.startMs) * KravitWeb.rate;
    },
    pageSpan: function(hostMs) {
      return hostMs / KravitWeb.rate;
    },
    // An event from the page; a waiting program goes on at once.
    push: function(event) {
      KravitWeb.events.push(event);
      KravitWeb.resume();
    },
    resume: function() {
      if (!KravitWeb.wake) return;
      var wake = KravitWeb.wake;
      KravitWeb.wake = null;
      clearTimeout(KravitWeb.timer);
      KravitWeb.timer = null;
      wake();
    },
    show: function(image) {
      KravitWeb.picture = image;
      KravitWeb.pending = true;
      KravitWeb.requestFrame();
    },
    requestFrame: function() {
      if (KravitWeb.frameRequested) return;
      KravitWeb.frameRequested = true;
      requestAnimationFrame(function() {
        KravitWeb.frameRequested = false;
        if (!KravitWeb.pending) return;
        KravitWeb.pending = false;
        if (Module.kravitPage) Module.kravitPage.draw(KravitWeb.picture);
      });
    },
    imageOf: function(rgba, width, height) {
      var image = new ImageData(width, height);
      image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
      return image;
    },
    // The picture to show, in one buffer of its size reused: a picture not
    // drawn yet is only ever replaced by a newer whole one.
    shownOf: function(rgba, width, height) {
      var image = KravitWeb.shown;
      if (!image || image.width !== width || image.height !== height)
        image = KravitWeb.shown = new ImageData(width, height);
      image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
      return image;
    },
    shown: null,
  },

  kravit_web_now_ms__deps: ['$KravitWeb'],
  kravit_web_now_ms: function() {
    return KravitWeb.hostMs(performance.now());
  },

  // Takes the oldest raw event into the C++ side's fields; 0 when none.
  // Its kind is one of KravitEventKind's.
  kravit_web_next_event__deps: ['$KravitWeb'],
  kravit_web_next_event: function(kind, code, codeSize, text, textSize, modifiers, repeat) {
    var event = KravitWeb.events.shift();
    if (!event) return 0;
    HEAP32[kind >> 2] = event.kind;
    stringToUTF8(event.code || '', code, codeSize);
    stringToUTF8(event.text || '', text, textSize);
    HEAP32[modifiers >> 2] = event.modifiers || 0;
    HEAP32[repeat >> 2] = event.repeat ? 1 : 0;
    return 1;
  },
  kravit_web_events_waiting__deps: ['$KravitWeb'],
  kravit_web_events_waiting: function() {
    return KravitWeb.events.length;
  },

  // Blocks the program's flow (its stack put aside) until `ms` have passed
  // (never, when negative) or an event has come; the page runs meanwhile.
  kravit_web_wait__deps: ['$KravitWeb'],
  kravit_web_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      KravitWeb.wake = wakeUp;
      if (ms >= 0) KravitWeb.timer = setTimeout(KravitWeb.resume, KravitWeb.pageSpan(ms));
    });
  },

  kravit_web_show__deps: ['$KravitWeb'],
  kravit_web_show: function(rgba, width, height) {
    KravitWeb.show(KravitWeb.shownOf(rgba, width, height));
  },

  kravit_web_shot__deps: ['$KravitWeb'],
  kravit_web_shot: function(name, rgba, width, height) {
    var image = KravitWeb.imageOf(rgba, width, height);
    if (Module.kravitPage) Module.kravitPage.shot(UTF8ToString(name), image);
    KravitWeb.show(image);
  },

  // The page's setting `name` (its URL's parameter) into `to`; its length
  // in bytes, or -1 when the page has none.
  kravit_web_option: function(name, to, size) {
    var value = Module.kravitPage ? Module.kravitPage.option(UTF8ToString(name)) : null;
    if (value === null || value === undefined) return -1;
    var length = lengthBytesUTF8(value);
    if (to && size > length) stringToUTF8(value, to, size);
    return length;
  },

  kravit_web_title: function(title, russian) {
    if (Module.kravitPage) Module.kravitPage.title(UTF8ToString(title), russian !== 0);
  },

  kravit_web_report: function(line) {
    if (Module.kravitPage) Module.kravitPage.report(UTF8ToString(line));
  },

  // A game being played: the page asks before it is reloaded or closed.
  kravit_web_game_in_progress__deps: ['$KravitWeb'],
  kravit_web_game_in_progress: function(playing) {
    KravitWeb.gameInProgress = playing !== 0;
  },

  // A spoken line (UTF-8) for the page's live regions and its voice.
  kravit_web_announce: function(text, urgent) {
    if (Module.kravitPage) Module.kravitPage.announce(UTF8ToString(text), urgent !== 0);
  },
  // The screen's text rows for a screen reader: how many there are now
  // (each empty until told), and one row's new reading with its cells, a
  // character a column, blanks where the reading has none.
  kravit_web_rows: function(count) {
    if (Module.kravitPage) Module.kravitPage.rows(count);
  },
  kravit_web_row: function(row, text, cells) {
    if (Module.kravitPage) Module.kravitPage.row(row, UTF8ToString(text), UTF8ToString(cells));
  },
  // The columns of the rows the program named ("5 Компьютер" a line), none
  // once its screen has gone.
  kravit_web_columns: function(names) {
    if (!Module.kravitPage) return;
    Module.kravitPage.columns(UTF8ToString(names).split('\n').filter(function(line) { return line !== ''; })
      .map(function(line) {
        var space = line.indexOf(' ');
        return { column: Number(line.slice(0, space)), name: line.slice(space + 1) };
      }));
  },
  // The keys the program has trapped, by the browser's names (one string,
  // space-separated): the page takes them from the browser while they are.
  kravit_web_keys_trapped__deps: ['$KravitWeb'],
  kravit_web_keys_trapped: function(codes) {
    KravitWeb.trapped = new Set(UTF8ToString(codes).split(' ').filter(function(c) { return c !== ''; }));
  },
  // Ctrl+F9: the page's voice on or off.
  kravit_web_toggle_speech: function() {
    if (Module.kravitPage) Module.kravitPage.toggleSpeech();
  },

  kravit_web_done: function(status) {
    if (Module.kravitPage) Module.kravitPage.done(status);
  },
});
