// The title tune as a player hears it, recorded from a PulseAudio null sink
// each browser plays into: every note of the sound log, whole and evenly
// spaced, in every engine; also when the browser is slow to start or wake
// its audio, as Firefox often is (modelled here by a page whose
// AudioContext takes seconds for each resume). Needs the Debian packages
// pulseaudio and pulseaudio-utils.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { hearTitleTune, launchHearing, startSink } from './lib/audio_sink.mjs';
import { keyPresser } from './lib/keys.mjs';
import { detectTones, matchTune } from './lib/tones.mjs';
import { serve } from './lib/serve.mjs';
import { siteDir } from './lib/setup.mjs';

// Every resume of the page's AudioContext takes `ms`.
const slowWake = (ms) => `{
  const resume = AudioContext.prototype.resume;
  AudioContext.prototype.resume = function() {
    return new Promise((r) => setTimeout(r, ${ms})).then(() => resume.call(this));
  };
}`;
// The context, too, starts only through such a resume.
const slowStart = (ms) => `${slowWake(ms)}
{
  const Context = AudioContext;
  window.AudioContext = function(options) {
    const context = new Context(options);
    context.suspend();
    return context;
  };
}`;

const cases = [
  // A tap early in the flight: the context has the flight's silences to keep it awake.
  { name: 'a tap early in the flight', tap: { seconds: 1 }, late: false },
  { name: 'a tap early, the audio slow to wake', tap: { seconds: 1 }, preload: slowWake(1500), late: false },
  // A tap a second before the tune, the context running only 2.5 s later:
  // the notes wait for it, late but whole, and the page says so.
  { name: 'a tap just before the tune, the audio slow to start', tap: { flightTones: 230 },
    preload: slowStart(2500), late: true },
];

// The measure itself, on square tones through a one-pole lowpass, with
// the faint noise of a sink's silence between them.
describe('the notes in a recording', () => {
  const rate = 48000;
  function recording(tones, seconds) {
    const samples = new Int16Array(seconds * rate);
    let seed = 1, y = 0;
    for (let i = 0; i < samples.length; ++i) {
      const t = i / rate;
      const tone = tones.find((n) => t >= n.start && t < n.start + n.length);
      const x = tone ? (((t - tone.start) * tone.frequency) % 1 < 0.5 ? 8000 : -8000) : 0;
      y += (x - y) * 0.5;
      seed = (seed * 1103515245 + 12345) % 2147483648;
      samples[i] = Math.round(y) + (seed % 5) - 2;
    }
    return samples;
  }
  const log = [
    { start: 10.0, length: 0.217, frequency: 659 },
    { start: 10.247, length: 0.217, frequency: 622 },
    { start: 10.494, length: 0.217, frequency: 659 },
    { start: 10.741, length: 0.874, frequency: 440 },
  ];
  const at = (offset, changes = {}) => log.map((n, i) => ({ ...n, start: n.start - 10 + offset, ...changes[i] }));

  test('finds each tone, its onset, length and pitch', () => {
    const heard = detectTones(recording(at(0.5), 3), rate);
    assert.equal(heard.length, log.length, JSON.stringify(heard));
    for (const [i, tone] of heard.entries()) {
      assert.ok(Math.abs(tone.start - (log[i].start - 9.5)) < 0.003, `onset ${i}: ${tone.start}`);
      assert.ok(Math.abs(tone.length - log[i].length) < 0.004, `length ${i}: ${tone.length}`);
      assert.ok(Math.abs(tone.frequency - log[i].frequency) / log[i].frequency < 0.005, `pitch ${i}: ${tone.frequency}`);
    }
  });

  const cases = [
    { name: 'all heard, late as a whole', played: at(1.3), heard: [659, 622, 659, 440] },
    { name: 'a note lost', played: at(0.5).filter((_, i) => i !== 1), heard: [659, null, 659, 440] },
    { name: 'a head cut off', played: at(0.5, { 0: { start: 0.55, length: 0.167 } }), heard: [null, 622, 659, 440] },
    { name: 'a note out of time', played: at(0.5, { 3: { start: 1.3 } }), heard: [659, 622, 659, null] },
    { name: 'a wrong pitch', played: at(0.5, { 3: { frequency: 466 } }), heard: [659, 622, 659, null] },
  ];
  for (const c of cases) {
    test(`matches the log's notes: ${c.name}`, () => {
      const matched = matchTune(log, detectTones(recording(c.played, 3), rate));
      assert.deepEqual(matched.map((m, i) => (m ? log[i].frequency : null)), c.heard);
    });
  }
});

describe('the title tune heard', { concurrency: 3 }, async () => {
  let site;
  before(async () => { site = await serve(siteDir); });
  after(async () => { await site?.close(); });

  // The engines whose sound reaches PulseAudio headless.
  for (const engine of ['chromium', 'firefox']) {
    for (const c of cases) {
      test(`${engine}: ${c.name}`, async () => {
        const { notes, heard, counted } = await hearTitleTune(engine, site.url, c);
        assert.equal(notes.length, 9, `the sound log's tune: ${JSON.stringify(notes)}`);
        const matched = matchTune(notes, heard);
        const tones = heard.map((t) => `${t.start.toFixed(3)}+${t.length.toFixed(3)}@${t.frequency.toFixed(1)}`);
        assert.deepEqual(matched.map((m, i) => (m ? notes[i].frequency : null)), notes.map((n) => n.frequency),
          `notes not heard whole and in time; heard: ${tones.join(' ')}; the page: ${JSON.stringify(counted)}`);
        assert.ok(counted, 'the page counts its tones');
        assert.equal(counted.played + counted.late, notes.length, JSON.stringify(counted));
        if (c.late) {
          assert.equal(counted.late, notes.length, JSON.stringify(counted));
          assert.ok(counted.latestMs >= 500, JSON.stringify(counted));
        } else {
          assert.equal(counted.late, 0, JSON.stringify(counted));
        }
      });
    }

    // Awake through the flight's silences, for the tune after them; asleep
    // soon after a key has cut the tune and the menu waits.
    test(`${engine}: the audio runs while sound is queued, and only then`, async () => {
      const sink = await startSink();
      const browser = await launchHearing(engine, sink);
      try {
        const [page] = await browser.browser.pages();
        await page.evaluateOnNewDocument(() => {
          const Context = AudioContext;
          window.AudioContext = function(options) {
            return (window.audioContext = new Context(options));
          };
        });
        await page.goto(`${site.url}index.html?soundlog=1`, { waitUntil: 'load' });
        await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
        await page.click('#screen');
        const logged = (pattern) => page.waitForFunction((p) => new RegExp(p, 'm').test(window.kravit.soundLog()),
          { timeout: 90000, polling: 50 }, pattern);
        const state = () => page.evaluate(() => window.audioContext.state);
        await page.waitForFunction(() => window.kravit.soundLog().split('\n').length > 120,
          { timeout: 90000, polling: 100 });
        assert.equal(await state(), 'running', 'halfway through the flight');
        await logged(' 659\\.0+$');
        await keyPresser(page, engine)('Space');
        await page.waitForFunction(() => window.audioContext.state === 'suspended', { timeout: 10000, polling: 100 });
      } finally {
        await browser.close();
        await sink.close();
      }
    });
  }
});
