// The speaker of the web host on Web Audio: square tones timed from the
// host's clock, asleep while there is nothing to play.
mergeInto(LibraryManager.library, {
  $KravitAudio__deps: ['$KravitWeb'],
  // The page starts the sound at its first key or touch, and sees the mute.
  $KravitAudio__postset: 'KravitWeb.startAudio = KravitAudio.startAudio;' +
    'Object.defineProperty(KravitWeb, "muted", { get: function() { return KravitAudio.muted; } });',
  $KravitAudio: {
    audio: null,        // { context, out, volume, offset, tones: [{osc, gain, start, end}] }
    muted: false,       // Pause: the tones go on, unheard
    // Sound only once the page has had a key or a touch (browsers start
    // audio only then); until then the tones' time passes in silence.
    startAudio: function() {
      if (KravitAudio.audio) {
        // Suspended by the browser before the first gesture, not asleep.
        if (!KravitAudio.audio.sleeping && KravitAudio.audio.context.state === 'suspended')
          KravitAudio.audio.context.resume();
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
      KravitAudio.audio = { context: context, out: cone, volume: volume, offset: null, tones: [],
                          sleeping: false, resuming: false, waking: [], sleepTimer: null };
      context.resume();
      KravitAudio.sleepSoon();
    },
    // A running context costs an audio thread even in silence: after a
    // second with nothing to play it sleeps, and the next tone wakes it.
    sleepSoon: function() {
      var audio = KravitAudio.audio;
      clearTimeout(audio.sleepTimer);
      var last = audio.tones.reduce(function(end, tone) { return Math.max(end, tone.end); },
                                    audio.context.currentTime);
      var ms = (last - audio.context.currentTime + 1) * 1000;
      audio.sleepTimer = setTimeout(function() {
        audio.sleepTimer = null;
        if (audio.tones.some(function(tone) { return tone.end > audio.context.currentTime; })) {
          KravitAudio.sleepSoon();
          return;
        }
        audio.sleeping = true;
        audio.context.suspend();
      }, ms);
    },
    // Tones that came while the context slept are played once it runs,
    // what is left of them: their ends stay where the clock put them.
    wakeAudio: function(tone) {
      var audio = KravitAudio.audio;
      audio.waking.push(tone);
      if (audio.resuming) return;
      audio.resuming = true;
      audio.context.resume().then(function() {
        audio.resuming = false;
        audio.sleeping = false;
        audio.offset = null;
        var waiting = audio.waking;
        audio.waking = [];
        waiting.forEach(function(t) { KravitAudio.playTone(t.start, t.length, t.frequency); });
      });
    },
    playTone: function(startSeconds, lengthSeconds, frequency) {
      var audio = KravitAudio.audio;
      var context = audio.context;
      var start = KravitAudio.audioTime(startSeconds);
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
      KravitAudio.sleepSoon();
    },
    // Audio-clock seconds of a host time, from the latest pairing of the
    // two clocks the context reports.
    audioTime: function(hostSeconds) {
      var audio = KravitAudio.audio;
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

  kravit_web_tone__deps: ['$KravitAudio'],
  kravit_web_tone: function(startSeconds, lengthSeconds, frequency) {
    var audio = KravitAudio.audio;
    if (!audio) return;
    if (audio.sleeping)
      KravitAudio.wakeAudio({ start: startSeconds, length: lengthSeconds, frequency: frequency });
    else if (audio.context.state === 'running')
      KravitAudio.playTone(startSeconds, lengthSeconds, frequency);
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
    // Of the tones waiting for the context, what the cut leaves.
    audio.waking = audio.waking.filter(function(t) { return t.start < atSeconds; });
    audio.waking.forEach(function(t) { t.length = Math.min(t.length, atSeconds - t.start); });
    if (audio.context.state !== 'running') return;
    var at = Math.max(KravitAudio.audioTime(atSeconds), audio.context.currentTime);
    audio.tones.forEach(function(tone) {
      if (tone.end <= at) return;
      var stop = Math.max(at, tone.start);
      tone.gain.gain.cancelScheduledValues(stop);
      tone.gain.gain.setValueAtTime(0, stop);
      tone.osc.stop(stop);
    });
  },

});
