// The speaker of the web host on Web Audio: square tones timed from the
// host's clock, asleep while the program has no sound queued.
mergeInto(LibraryManager.library, {
  $KravitAudio__deps: ['$KravitWeb'],
  // The page starts the sound at its first key or touch, and sees the mute
  // and what became of the tones.
  $KravitAudio__postset: 'KravitWeb.startAudio = KravitAudio.startAudio;' +
    'KravitWeb.sound = KravitAudio.sound;' +
    'Object.defineProperty(KravitWeb, "muted", { get: function() { return KravitAudio.muted; } });',
  $KravitAudio: {
    // { context, out, volume, offset, tones: [{osc, gain, start, end, hostEnd}], waiting: [],
    //   queuedUntil, lag, asleep, resuming, changing, sleepTimer }
    audio: null,
    muted: false,       // Pause: the tones go on, unheard
    stampsStall: typeof navigator !== 'undefined' && /\bFirefox\//.test(navigator.userAgent),
    // Seconds the context runs on after the program's queue has ended: a
    // tone that comes soon after another needs no wake.
    linger: 2,
    // What became of the tones, for the page: `played` whole and on time,
    // `late` played whole but later than the host's schedule (by
    // `latestMs` at most), `unheard` before the page had its first key;
    // `wakes`, how often the context was started or woken.
    sound: { played: 0, late: 0, latestMs: 0, unheard: 0, wakes: 0 },
    // Sound only once the page has had a key or a touch (browsers start
    // audio only then); until then the tones' time passes in silence.
    startAudio: function() {
      var audio = KravitAudio.audio;
      if (audio) {
        // Held by the browser before the first gesture, not asleep.
        if (!audio.asleep && audio.context.state === 'suspended') KravitAudio.wake();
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
      volume.gain.value = KravitAudio.muted ? 0 : 1;
      cone.connect(volume);
      volume.connect(context.destination);
      audio = KravitAudio.audio = {
        context: context, out: cone, volume: volume, offset: null, tones: [], waiting: [],
        queuedUntil: 0, lag: 0, asleep: false, resuming: false, changing: Promise.resolve(), sleepTimer: null,
      };
      // A browser may take a second or more to start the context: tones
      // wait for it, and the sleep is counted from when it runs.
      context.onstatechange = function() {
        if (context.state === 'running' && !audio.asleep) KravitAudio.playWaiting();
      };
      KravitAudio.wake();
    },
    hostNow: function() {
      return KravitWeb.hostMs(performance.now()) / 1000;
    },
    // The context's clock keeps the page's pace, the host's may run faster
    // (?timescale=): a span of the one in seconds of the other.
    contextSpan: function(hostSeconds) {
      return hostSeconds / KravitWeb.rate;
    },
    hostSpan: function(contextSeconds) {
      return contextSeconds * KravitWeb.rate;
    },
    // The context's state changes one after another, each once the one
    // before has been done.
    change: function(step) {
      var audio = KravitAudio.audio;
      audio.changing = audio.changing.then(step).catch(function() {});
    },
    wake: function() {
      var audio = KravitAudio.audio;
      audio.asleep = false;
      if (audio.resuming) return;
      audio.resuming = true;
      ++KravitAudio.sound.wakes;
      KravitAudio.change(function() {
        if (audio.asleep) {
          audio.resuming = false;
          return;
        }
        return audio.context.resume().then(function() {
          audio.resuming = false;
          audio.offset = null;  // the clocks' pairing is stale after a pause
          KravitAudio.playWaiting();
        }, function() {
          audio.resuming = false;  // the next tone tries again
        });
      });
      KravitAudio.sleepLater();
    },
    // A running context costs an audio thread even in silence: it sleeps
    // once the program's queue has been empty a while; the next entry
    // queued wakes it, ahead of the tones when silences lead them.
    sleepLater: function() {
      var audio = KravitAudio.audio;
      clearTimeout(audio.sleepTimer);
      var context = audio.context;
      var toneEnd = audio.tones.reduce(function(end, tone) { return Math.max(end, tone.hostEnd); }, 0);
      var until = Math.max(audio.queuedUntil, toneEnd, KravitAudio.hostNow()) + KravitAudio.linger;
      audio.sleepTimer = setTimeout(function() {
        audio.sleepTimer = null;
        if (context.state !== 'running' || audio.waiting.length) {
          KravitAudio.sleepLater();  // still starting: the sleep counts from when it runs
          return;
        }
        if (KravitAudio.hostNow() < until - 0.001 ||
            audio.tones.some(function(tone) { return tone.end > context.currentTime; })) {
          KravitAudio.sleepLater();
          return;
        }
        audio.asleep = true;
        KravitAudio.change(function() {
          if (audio.asleep) return context.suspend();
        });
      }, KravitWeb.pageSpan((until - KravitAudio.hostNow()) * 1000));
    },
    // The program's queue holds sound, heard or silent, until `end`.
    queued: function(end) {
      var audio = KravitAudio.audio;
      audio.queuedUntil = Math.max(audio.queuedUntil, end);
      if (audio.asleep) KravitAudio.wake();
      else KravitAudio.sleepLater();
    },
    tone: function(tone) {
      var audio = KravitAudio.audio;
      KravitAudio.queued(tone.start + tone.length);
      audio.waiting.push(tone);
      if (audio.context.state === 'running' && !audio.resuming) KravitAudio.playWaiting();
      // Stopped by the browser itself: started again.
      else if (audio.context.state !== 'running') KravitAudio.wake();
    },
    playWaiting: function() {
      var audio = KravitAudio.audio;
      var waiting = audio.waiting;
      audio.waiting = [];
      waiting.forEach(KravitAudio.playTone);
      KravitAudio.sleepLater();
    },
    // A tone whole: one whose start has passed (the context was waking, or
    // the program late) plays late, and the tones chained to it after it,
    // until the chain ends.
    playTone: function(t) {
      var audio = KravitAudio.audio;
      var context = audio.context;
      var now = context.currentTime;
      if (!audio.tones.some(function(tone) { return tone.end > now; })) audio.lag = 0;
      // Room for the context's next render quantum.
      var earliest = now + 0.01;
      var start = KravitAudio.audioTime(t.start) + audio.lag;
      if (start < earliest) {
        audio.lag += earliest - start;
        start = earliest;
      }
      var lateMs = audio.lag * 1000;
      if (lateMs > 1) {
        ++KravitAudio.sound.late;
        KravitAudio.sound.latestMs = Math.max(KravitAudio.sound.latestMs, Math.round(lateMs));
      } else {
        ++KravitAudio.sound.played;
      }
      var length = KravitAudio.contextSpan(t.length);
      var end = start + length;
      var osc = context.createOscillator();
      osc.type = 'square';
      osc.frequency.value = t.frequency;
      var gain = context.createGain();
      // A quarter of full scale, faded in and out over 1.5 ms: no clicks.
      var ramp = Math.min(0.0015, length / 2);
      gain.gain.setValueAtTime(0, start);
      gain.gain.linearRampToValueAtTime(0.25, start + ramp);
      gain.gain.setValueAtTime(0.25, end - ramp);
      gain.gain.linearRampToValueAtTime(0, end);
      osc.connect(gain);
      gain.connect(audio.out);
      osc.start(start);
      osc.stop(end);
      var tone = { osc: osc, gain: gain, start: start, end: end,
                   hostEnd: t.start + KravitAudio.hostSpan(audio.lag) + t.length };
      audio.tones.push(tone);
      osc.onended = function() {
        gain.disconnect();
        var at = audio.tones.indexOf(tone);
        if (at >= 0) audio.tones.splice(at, 1);
      };
    },
    // Audio-clock seconds of a host time, from the latest pairing of the
    // two clocks the context reports.
    audioTime: function(hostSeconds) {
      var audio = KravitAudio.audio;
      var context = audio.context;
      // Firefox answers this through its audio server, and now and then
      // the answer never comes: the page stops for good. There the clocks
      // are paired as they read, without the output's latency.
      var stamp = context.getOutputTimestamp && !KravitAudio.stampsStall ? context.getOutputTimestamp() : null;
      var hostNow = KravitWeb.hostMs(stamp && stamp.performanceTime ? stamp.performanceTime : performance.now());
      var contextNow = stamp && stamp.performanceTime ? stamp.contextTime : context.currentTime;
      var offset = contextNow - KravitAudio.contextSpan(hostNow / 1000);
      // Small jitters of the pairing would make tones overlap or gap.
      if (audio.offset === null || Math.abs(audio.offset - offset) > 0.02) audio.offset = offset;
      return KravitAudio.contextSpan(hostSeconds) + audio.offset;
    },
  },

  kravit_web_tone__deps: ['$KravitAudio'],
  kravit_web_tone: function(startSeconds, lengthSeconds, frequency) {
    if (!KravitAudio.audio) {
      ++KravitAudio.sound.unheard;
      return;
    }
    KravitAudio.tone({ start: startSeconds, length: lengthSeconds, frequency: frequency });
  },

  // Every entry the program queues, heard or not: silences keep the
  // context awake for the tones after them.
  kravit_web_queued__deps: ['$KravitAudio'],
  kravit_web_queued: function(endSeconds) {
    if (KravitAudio.audio) KravitAudio.queued(endSeconds);
  },

  kravit_web_mute__deps: ['$KravitAudio'],
  kravit_web_mute: function(muted) {
    KravitAudio.muted = muted !== 0;
    var audio = KravitAudio.audio;
    if (audio) audio.volume.gain.setValueAtTime(KravitAudio.muted ? 0 : 1, audio.context.currentTime);
  },

  kravit_web_cut__deps: ['$KravitAudio'],
  kravit_web_cut: function(atSeconds) {
    var audio = KravitAudio.audio;
    if (!audio) return;
    audio.queuedUntil = Math.min(audio.queuedUntil, atSeconds);
    // Of the tones waiting for the context, what the cut leaves.
    audio.waiting = audio.waiting.filter(function(t) { return t.start < atSeconds; });
    audio.waiting.forEach(function(t) { t.length = Math.min(t.length, atSeconds - t.start); });
    if (audio.context.state !== 'running') return;
    // The sound stops when the program says, late tones or not.
    var at = Math.max(KravitAudio.audioTime(atSeconds), audio.context.currentTime);
    audio.lag = 0;
    audio.tones.forEach(function(tone) {
      if (tone.end <= at) return;
      var stop = Math.max(at, tone.start);
      tone.gain.gain.cancelScheduledValues(stop);
      tone.gain.gain.setValueAtTime(0, stop);
      tone.osc.stop(stop);
      tone.hostEnd -= KravitAudio.hostSpan(tone.end - stop);
      tone.end = stop;
    });
    KravitAudio.sleepLater();
  },
});
