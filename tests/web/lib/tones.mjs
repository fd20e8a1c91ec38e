// Notes in a recording of the speaker, and a tune's notes matched against
// what the host's sound log says it played.

// The tones of mono 16-bit samples: runs of sound between silences, each
// with its onset and length in seconds from the recording's start and its
// frequency from the zero crossings between its first and last. A run whose
// pitch changes without a silence is split where it changes.
export function detectTones(samples, rate, { windowMs = 2, floor = 1500, gapMs = 6 } = {}) {
  const win = Math.max(1, Math.round((rate * windowMs) / 1000));
  const gapWindows = Math.max(1, Math.round(gapMs / windowMs));
  const loud = [];
  for (let at = 0; at + win <= samples.length; at += win) {
    let peak = 0;
    for (let i = at; i < at + win; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    loud.push(peak >= floor);
  }
  const runs = [];
  for (let w = 0; w < loud.length;) {
    if (!loud[w]) { ++w; continue; }
    let end = w, quiet = 0;
    for (let v = w; v < loud.length && quiet < gapWindows; ++v) {
      if (loud[v]) { end = v + 1; quiet = 0; } else ++quiet;
    }
    runs.push([w * win, end * win]);
    w = end + gapWindows;
  }
  const tones = [];
  for (const [from, to] of runs) {
    for (const [a, b] of splitByPitch(samples, from, to, rate)) {
      const frequency = pitch(samples, a, b, rate);
      if (frequency > 0) tones.push({ start: a / rate, length: (b - a) / rate, frequency });
    }
  }
  return tones;
}

// Upward zero crossings of samples[from, to), interpolated between samples;
// only swings from below -`hysteresis`, so that the noise of silence at a
// tone's edges adds none.
function crossings(samples, from, to, hysteresis = 500) {
  const at = [];
  let armed = false;
  for (let i = from + 1; i < to; ++i) {
    if (samples[i] < -hysteresis) armed = true;
    else if (armed && samples[i - 1] < 0 && samples[i] >= 0) {
      at.push(i - 1 + -samples[i - 1] / (samples[i] - samples[i - 1]));
      armed = false;
    }
  }
  return at;
}

// The frequency of samples[from, to) from its periods between crossings,
// those near their median: a tone's ragged edges (a cut mid-period, the
// cone's ringing after it) add none.
function pitch(samples, from, to, rate) {
  const c = crossings(samples, from, to);
  if (c.length < 3) return 0;
  const periods = c.slice(1).map((x, i) => x - c[i]);
  const sorted = [...periods].sort((a, b) => a - b);
  const median = sorted[sorted.length >> 1];
  const kept = periods.filter((p) => Math.abs(p - median) <= median * 0.1);
  return (kept.length * rate) / kept.reduce((a, b) => a + b, 0);
}

// Pieces of one run of sound, cut where the pitch of 20 ms windows moves by
// more than 3 %.
function splitByPitch(samples, from, to, rate) {
  const step = Math.round(rate * 0.02);
  const pieces = [];
  let pieceFrom = from, last = 0;
  for (let at = from; at + step <= to; at += step) {
    const f = pitch(samples, at, at + step, rate);
    if (f && last && Math.abs(f - last) / last > 0.03) {
      pieces.push([pieceFrom, at]);
      pieceFrom = at;
    }
    if (f) last = f;
  }
  pieces.push([pieceFrom, to]);
  return pieces;
}

// The sound log's lines as entries: start and length in host seconds, and
// frequency.
export function soundEntries(log) {
  return log.split('\n').filter(Boolean).map((line) => {
    const [start, length, frequency] = line.trim().split(/\s+/).map(Number);
    return { start, length, frequency };
  });
}

// Each of `expected`'s notes against the heard tones: heard when a tone
// of its pitch (within 2 %) lasts as long as the note (within `shortMs`)
// and starts where the log's onsets put it (within `driftMs`), the
// recording's clock against the log's taken at the offset that hears the
// most notes. Returns per note the tone heard or null.
export function matchTune(expected, heard, { shortMs = 15, driftMs = 30 } = {}) {
  const near = (a, b) => Math.abs(a - b) / b <= 0.02;
  const at = (offset) => expected.map((note) => heard.find((tone) =>
    near(tone.frequency, note.frequency) && tone.length >= note.length - shortMs / 1000 &&
    Math.abs(tone.start - note.start - offset) <= driftMs / 1000) ?? null);
  let best = expected.map(() => null);
  for (const tone of heard) {
    for (const note of expected) {
      if (!near(tone.frequency, note.frequency)) continue;
      const match = at(tone.start - note.start);
      if (match.filter(Boolean).length > best.filter(Boolean).length) best = match;
    }
  }
  return best;
}
