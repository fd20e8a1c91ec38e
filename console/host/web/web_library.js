// The browser side of the web host: the canvas, the page's key and text
// events, the speaker on Web Audio, the player's files in IndexedDB. The
// program's flow calls these from C++; the page (web.js) hands its events
// in through `Module.kravitWeb`.
mergeInto(LibraryManager.library, {
  $KravitWeb__deps: ['$FS', '$IDBFS'],
  $KravitWeb__postset: 'KravitWeb.init();',
  $KravitWeb: {
    events: [],         // raw key, text and focus events, oldest first
    wake: null,         // resumes the program's wait, while it waits
    timer: null,
    startMs: 0,         // performance.now() at host time 0
    picture: null,      // the ImageData most recently handed over
    pending: false,     // a picture the canvas has not drawn yet
    frameRequested: false,
    audio: null,        // { context, out, volume, offset, tones: [{osc, gain, start, end}] }
    muted: false,       // Pause: the tones go on, unheard
    init: function() {
      KravitWeb.startMs = performance.now();
      Module.kravitWeb = KravitWeb;
      if (Module.kravitPage) Module.kravitPage.started(KravitWeb.startMs);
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
    // Sound only once the page has had a key or a touch (browsers start
    // audio only then); until then the tones' time passes in silence.
    startAudio: function() {
      if (KravitWeb.audio) {
        // Suspended by the browser before the first gesture, not asleep.
        if (!KravitWeb.audio.sleeping && KravitWeb.audio.context.state === 'suspended')
          KravitWeb.audio.context.resume();
        return;
      }
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      var context = new Context();
      // A small speaker's cone does not follow a square wave's edges.
      var cone = context.createBiquadFilter();
      cone.type = 'lowpass';
      cone.frequency.value = 5000;
      var volume = context.createGain();
      volume.gain.value = KravitWeb.muted ? 0 : 1;
      cone.connect(volume);
      volume.connect(context.destination);
      KravitWeb.audio = { context: context, out: cone, volume: volume, offset: null, tones: [],
                          sleeping: false, resuming: false, waking: [], sleepTimer: null };
      context.resume();
      KravitWeb.sleepSoon();
    },
    // A running context costs an audio thread even in silence: after a
    // second with nothing to play it sleeps, and the next tone wakes it.
    sleepSoon: function() {
      var audio = KravitWeb.audio;
      clearTimeout(audio.sleepTimer);
      var last = audio.tones.reduce(function(end, tone) { return Math.max(end, tone.end); },
                                    audio.context.currentTime);
      var ms = (last - audio.context.currentTime + 1) * 1000;
      audio.sleepTimer = setTimeout(function() {
        audio.sleepTimer = null;
        if (audio.tones.some(function(tone) { return tone.end > audio.context.currentTime; })) {
          KravitWeb.sleepSoon();
          return;
        }
        audio.sleeping = true;
        audio.context.suspend();
      }, ms);
    },
    // Tones that came while the context slept are played once it runs,
    // what is left of them: their ends stay where the clock put them.
    wakeAudio: function(tone) {
      var audio = KravitWeb.audio;
      audio.waking.push(tone);
      if (audio.resuming) return;
      audio.resuming = true;
      audio.context.resume().then(function() {
        audio.resuming = false;
        audio.sleeping = false;
        audio.offset = null;
        var waiting = audio.waking;
        audio.waking = [];
        waiting.forEach(function(t) { KravitWeb.playTone(t.start, t.length, t.frequency); });
      });
    },
    playTone: function(startSeconds, lengthSeconds, frequency) {
      var audio = KravitWeb.audio;
      var context = audio.context;
      var start = KravitWeb.audioTime(startSeconds);
      var end = start + lengthSeconds;
      var from = Math.max(start, context.currentTime);
      if (end <= from) return;
      var osc = context.createOscillator();
      osc.type = 'square';
      osc.frequency.value = frequency;
      var gain = context.createGain();
      // A quarter of full scale, faded in and out over 1.5 ms: no clicks.
      var ramp = Math.min(0.0015, (end - from) / 2);
      gain.gain.setValueAtTime(0, from);
      gain.gain.linearRampToValueAtTime(0.25, from + ramp);
      gain.gain.setValueAtTime(0.25, end - ramp);
      gain.gain.linearRampToValueAtTime(0, end);
      osc.connect(gain);
      gain.connect(audio.out);
      osc.start(from);
      osc.stop(end);
      var tone = { osc: osc, gain: gain, start: from, end: end };
      audio.tones.push(tone);
      osc.onended = function() {
        gain.disconnect();
        var at = audio.tones.indexOf(tone);
        if (at >= 0) audio.tones.splice(at, 1);
      };
      KravitWeb.sleepSoon();
    },
    // Audio-clock seconds of a host time, from the latest pairing of the
    // two clocks the context reports.
    audioTime: function(hostSeconds) {
      var audio = KravitWeb.audio;
      var context = audio.context;
      var stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
      var hostNow = (stamp && stamp.performanceTime ? stamp.performanceTime : performance.now()) -
                    KravitWeb.startMs;
      var contextNow = stamp && stamp.performanceTime ? stamp.contextTime : context.currentTime;
      var offset = contextNow - hostNow / 1000;
      // Small jitters of the pairing would make tones overlap or gap.
      if (audio.offset === null || Math.abs(audio.offset - offset) > 0.02) audio.offset = offset;
      return hostSeconds + audio.offset;
    },
  },

  kravit_web_now_ms__deps: ['$KravitWeb'],
  kravit_web_now_ms: function() {
    return performance.now() - KravitWeb.startMs;
  },

  // Takes the oldest raw event into the C++ side's fields; 0 when none.
  // kind: 1 key down, 2 key up, 3 text, 4 focus lost.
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
      if (ms >= 0) KravitWeb.timer = setTimeout(KravitWeb.resume, ms);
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

  kravit_web_done: function(status) {
    if (Module.kravitPage) Module.kravitPage.done(status);
  },

  kravit_web_tone__deps: ['$KravitWeb'],
  kravit_web_tone: function(startSeconds, lengthSeconds, frequency) {
    var audio = KravitWeb.audio;
    if (!audio) return;
    if (audio.sleeping)
      KravitWeb.wakeAudio({ start: startSeconds, length: lengthSeconds, frequency: frequency });
    else if (audio.context.state === 'running')
      KravitWeb.playTone(startSeconds, lengthSeconds, frequency);
  },

  kravit_web_mute__deps: ['$KravitWeb'],
  kravit_web_mute: function(muted) {
    KravitWeb.muted = muted !== 0;
    var audio = KravitWeb.audio;
    if (audio) audio.volume.gain.setValueAtTime(KravitWeb.muted ? 0 : 1, audio.context.currentTime);
  },

  kravit_web_cut__deps: ['$KravitWeb'],
  kravit_web_cut: function(atSeconds) {
    var audio = KravitWeb.audio;
    if (!audio) return;
    // Of the tones waiting for the context, what the cut leaves.
    audio.waking = audio.waking.filter(function(t) { return t.start < atSeconds; });
    audio.waking.forEach(function(t) { t.length = Math.min(t.length, atSeconds - t.start); });
    if (audio.context.state !== 'running') return;
    var at = Math.max(KravitWeb.audioTime(atSeconds), audio.context.currentTime);
    audio.tones.forEach(function(tone) {
      if (tone.end <= at) return;
      var stop = Math.max(at, tone.start);
      tone.gain.gain.cancelScheduledValues(stop);
      tone.gain.gain.setValueAtTime(0, stop);
      tone.osc.stop(stop);
    });
  },

  // The player's directory in IndexedDB, read in before the game starts.
  kravit_web_mount_player__deps: ['$KravitWeb'],
  kravit_web_mount_player: function(path) {
    return Asyncify.handleSleep(function(wakeUp) {
      var where = UTF8ToString(path);
      FS.mkdirTree(where);
      FS.mount(IDBFS, {}, where);
      FS.syncfs(true, function(error) { wakeUp(error ? 1 : 0); });
    });
  },

  // Writes what changed to IndexedDB and returns once it is stored.
  kravit_web_sync__deps: ['$KravitWeb'],
  kravit_web_sync: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      FS.syncfs(false, function(error) {
        // The page keeps the file for this visit; the player is told that
        // the browser would not keep it for the next.
        if (error && Module.kravitPage) Module.kravitPage.notStored(String(error));
        wakeUp(error ? 1 : 0);
      });
    });
  },
});
