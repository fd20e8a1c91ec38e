// The title tune as heard, in each engine: RUNS fresh browsers per engine,
// each playing into a PulseAudio null sink of its own after a tap on the
// screen, the sink recorded and its notes matched against the sound log's.
//
//   node bench/tune_heard.mjs SITE_URL [runs] [engines] [tap seconds]
//
// bench/tune_heard.sh serves the site and runs this. engines is a comma
// list (default chromium,firefox); the tap comes that many seconds after
// the first picture (default 1). Prints per run the notes heard of the
// tune's, and per engine the runs that heard them all.
import { cpus } from 'node:os';
import { hearTitleTune } from '../tests/web/lib/audio_sink.mjs';
import { matchTune } from '../tests/web/lib/tones.mjs';

const [siteUrl, runsArg = '10', enginesArg = 'chromium,firefox', tapArg = '1'] = process.argv.slice(2);
const runs = Number(runsArg), tapAt = Number(tapArg);
const engines = enginesArg.split(',');
if (!siteUrl || !(runs >= 1) || !(tapAt >= 0)) {
  console.error('usage: node bench/tune_heard.mjs SITE_URL [runs] [engines] [tap seconds]');
  process.exit(2);
}
// A few browsers at once: the flight's pictures and the tune's timing both
// suffer on a machine that has no core to spare.
const atOnce = Math.max(1, Math.min(4, Math.floor(cpus().length / 4)));

async function oneRun(engine, run) {
  const { notes, heard, counted } = await hearTitleTune(engine, siteUrl, { tap: { seconds: tapAt } });
  const matched = matchTune(notes, heard);
  const mark = matched.map((m) => (m ? 'x' : '.')).join('');
  const late = counted ? `${counted.late} late (at most ${counted.latestMs} ms)` : 'no count';
  console.log(`${engine} run ${run}: ${matched.filter(Boolean).length} of ${notes.length} notes heard ` +
    `[${mark}], ${heard.length} tones in the recording, page: ${late}`);
  return { engine, heard: matched.filter(Boolean).length, of: notes.length };
}

const jobs = engines.flatMap((engine) => Array.from({ length: runs }, (_, i) => [engine, i + 1]));
const results = [];
const workers = Array.from({ length: atOnce }, async () => {
  while (jobs.length) {
    const [engine, run] = jobs.shift();
    try {
      results.push(await oneRun(engine, run));
    } catch (e) {
      console.log(`${engine} run ${run}: failed: ${e.message}`);
      results.push({ engine, heard: 0, of: 0, failed: true });
    }
  }
});
await Promise.all(workers);

console.log(`KRAVIT title tune heard: ${runs} runs an engine, tap ${tapAt} s after the first picture, ` +
  `${atOnce} at once, ${cpus().length} cores`);
for (const engine of engines) {
  const mine = results.filter((r) => r.engine === engine);
  const whole = mine.filter((r) => !r.failed && r.heard === r.of).length;
  const notes = mine.reduce((s, r) => s + r.heard, 0), of = mine.reduce((s, r) => s + r.of, 0);
  console.log(`| ${engine} | all notes heard in ${whole} of ${mine.length} runs | ${notes} of ${of} notes |`);
}
