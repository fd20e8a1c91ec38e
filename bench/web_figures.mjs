// The web site's figures, measured in headless Chromium on this machine:
// start to first picture on a first visit and on a reload served by the
// site's service worker, over loopback and over a Fast 3G line, the
// renderer's CPU while the menu waits and while the title flies, how well
// the flight's pictures keep the pace its tones set, and the size of the
// site. The CPU figures stand beside those of an empty page in the same
// browser, measured in the same run, and as ratios to them: the speed of a
// shared machine drifts by up to twice from one hour to the next.
//
//   node bench/web_figures.mjs SITE_URL SITE_DIR [runs]
//
// bench/web_figures.sh serves the site and runs this. Each run is a fresh
// browser with a fresh profile; figures are the median and range of the runs.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { cpus } from 'node:os';
import { chromiumPath, launch } from '../tests/web/lib/browser.mjs';

const [siteUrl, siteDir, runsArg = '5'] = process.argv.slice(2);
const runs = Number(runsArg);
if (!siteUrl || !siteDir || !(runs >= 1)) {
  console.error('usage: node bench/web_figures.mjs SITE_URL SITE_DIR [runs]');
  process.exit(2);
}

const TICK = 65536 / 1193182; // seconds
const FLIGHT_STEPS = 240, STEP_TICKS = 2, FLIGHT_TONE = 20000;
const FLIGHT_CPU_FROM = 3, FLIGHT_CPU_TO = 23; // seconds after the first picture: well inside the flight
const IDLE_SECONDS = 10, IDLE_AFTER_KEY = 5;
const POLL_SECONDS = 0.25;
const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));

// Nanoseconds on the CPU of every thread of the given processes, by
// "pid/tid". Unlike the clock ticks of /proc/PID/stat (10 ms each, several
// times an empty page's use over the whole stretch) these are exact, but a
// thread that has ended is no longer listed.
function threadTimes(pids) {
  const times = new Map();
  for (const pid of pids) {
    let tids;
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue; // gone: it used nothing more
    }
    for (const tid of tids) {
      try {
        times.set(`${pid}/${tid}`, Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]));
      } catch { /* ended meanwhile */ }
    }
  }
  return times;
}

// The browser's processes by type, as Chromium itself lists them.
async function processes(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.map((p) => ({ type: p.type, pid: p.id }));
}

// Per cent of one core that each set of pids uses over `seconds` from now.
// The threads are read every POLL_SECONDS, so that one ending meanwhile
// (the audio's, the thread pools') keeps what it ran until its last reading;
// one begun meanwhile counts from nothing.
async function cpuPerCent(sets, seconds) {
  const first = sets.map(threadTimes), last = first.map((times) => new Map(times));
  const t0 = performance.now(), end = t0 + seconds * 1000;
  let t1 = t0;
  while (t1 < end) {
    await sleep(Math.min(POLL_SECONDS, (end - t1) / 1000));
    sets.forEach((pids, i) => threadTimes(pids).forEach((ns, thread) => last[i].set(thread, ns)));
    t1 = performance.now();
  }
  const elapsed = (t1 - t0) / 1000;
  return last.map((times, i) => {
    let ns = 0;
    times.forEach((t, thread) => { ns += t - (first[i].get(thread) ?? 0); });
    return (ns / 1e9 / elapsed) * 100;
  });
}

// The flight on screen against its ideal moments, as bench/player_figures.sh
// takes it for the native window: for each step boundary the first picture
// after it, and the slope of those pictures against the boundaries.
function flightPacing(frameLog, soundLog) {
  const sound = soundLog.split('\n').filter(Boolean).map((l) => l.split(' ').map(Number));
  if (sound.length <= FLIGHT_STEPS || sound.slice(0, FLIGHT_STEPS).some(([, , hz]) => hz !== FLIGHT_TONE))
    throw new Error(`the sound log does not begin with ${FLIGHT_STEPS} flight tones (${sound.length} entries)`);
  for (const [i, [, length]] of sound.slice(0, FLIGHT_STEPS).entries())
    if (Math.abs(length - STEP_TICKS * TICK) > 0.001) throw new Error(`flight tone ${i + 1} lasts ${length} s`);
  const hostStart = frameLog[0];
  const frames = frameLog.slice(1);
  const firstTone = hostStart + sound[0][0];
  const lastTone = hostStart + sound[FLIGHT_STEPS - 1][0];
  const ideal = Array.from({ length: FLIGHT_STEPS }, (_, k) => firstTone + k * STEP_TICKS * TICK);
  const shown = ideal.map((t, k) => {
    const f = frames.find((x) => x > t);
    if (f === undefined) throw new Error(`no picture after step boundary ${k + 1}`);
    return f;
  });
  const n = FLIGHT_STEPS;
  const xs = ideal.map((t) => t - ideal[0]), ys = shown.map((t) => t - shown[0]);
  const mx = xs.reduce((a, b) => a + b) / n, my = ys.reduce((a, b) => a + b) / n;
  let sxx = 0, sxy = 0;
  for (let k = 0; k < n; ++k) {
    sxx += (xs[k] - mx) ** 2;
    sxy += (xs[k] - mx) * (ys[k] - my);
  }
  const late = shown.map((t, k) => (t - ideal[k]) * 1000);
  return {
    drift: (sxy / sxx - 1) * 100,
    lateMedian: median(late),
    lateWorst: Math.max(...late),
    pictures: frames.filter((f) => f > firstTone && f <= lastTone).length / (FLIGHT_STEPS - 1),
  };
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function oneRun(run) {
  const chromium = await launch();
  try {
    const { browser } = chromium;
    const [page] = await browser.pages(); // the first tab: no spare renderer beside it
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${siteUrl}index.html?framelog=1&soundlog=1`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    const firstPicture = await page.evaluate(() => window.kravit.firstPictureAt);
    const firstAt = performance.now() / 1000 - (await page.evaluate(() => performance.now() - window.kravit.firstPictureAt)) / 1000;

    const all = await processes(browser);
    const renderers = all.filter((p) => p.type === 'renderer').map((p) => p.pid);
    if (!renderers.length) throw new Error(`no renderer among ${JSON.stringify(all)}`);
    const everything = all.map((p) => p.pid);

    await sleep(Math.max(0, firstAt + FLIGHT_CPU_FROM - performance.now() / 1000));
    const [flightCpu, flightCpuAll] = await cpuPerCent([renderers, everything], FLIGHT_CPU_TO - FLIGHT_CPU_FROM);

    // The flight is over when its last tone has been logged.
    await page.waitForFunction(() => window.kravit.soundLog().split('\n').length > 241, { timeout: 60000, polling: 250 });
    const pacing = flightPacing(await page.evaluate(() => window.kravit.frameLog.slice()),
      await page.evaluate(() => window.kravit.soundLog()));
    await page.keyboard.press('Space'); // the tune plays: the key ends the title at once
    // The key has started the audio: it falls asleep two seconds after the
    // program's sound queue has emptied, and the browser closes its output
    // stream a while later.
    await sleep(IDLE_AFTER_KEY);
    // Everything again: the key has started the sound, in processes of its own.
    const now = (await processes(browser)).map((p) => p.pid);
    const [idleCpu, idleCpuAll] = await cpuPerCent([renderers, now], IDLE_SECONDS);

    // The reload is the service worker's, as a player's second visit is.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    const warmFirstPicture = await page.evaluate(() => window.kravit.firstPictureAt);
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null)))
      throw new Error(`run ${run}: the reload was not the service worker's`);
    if (errors.length) throw new Error(`run ${run}: page errors: ${errors.join('; ')}`);
    return { firstPicture, warmFirstPicture, flightCpu, flightCpuAll, idleCpu, idleCpuAll, ...pacing };
  } finally {
    await chromium.close();
  }
}

// DevTools' and puppeteer's "Fast 3G": 562.5 ms of latency, 90 % of
// 1.6 Mbit/s down and of 750 kbit/s up.
const FAST_3G = { offline: false, latency: 562.5, downloadThroughput: (1.6e6 / 8) * 0.9,
  uploadThroughput: (750e3 / 8) * 0.9 };

// A first visit and a reload over a Fast 3G line: when the page first
// shows something (its loading line), and its first picture.
async function fast3gRun() {
  const chromium = await launch();
  try {
    const { browser } = chromium;
    const [page] = await browser.pages();
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', FAST_3G);
    const visit = async (go) => {
      await go();
      await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 120000 });
      return page.evaluate(() => ({
        paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN,
        picture: window.kravit.firstPictureAt,
      }));
    };
    const first = await visit(() => page.goto(`${siteUrl}index.html`, { waitUntil: 'load', timeout: 120000 }));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 120000 });
    const again = await visit(() => page.reload({ waitUntil: 'load', timeout: 120000 }));
    return { slowPaint: first.paint, slowFirstPicture: first.picture, slowWarmPaint: again.paint,
      slowWarmFirstPicture: again.picture };
  } finally {
    await chromium.close();
  }
}

// The same browser showing an empty page, for what the machine's Chromium
// costs on its own, measured side by side with the game's runs over as
// long a stretch as the flight's.
async function emptyPageRun() {
  const chromium = await launch();
  try {
    const { browser } = chromium;
    const [page] = await browser.pages();
    await page.goto(`${siteUrl}empty-page-for-the-figures`, { waitUntil: 'load' }).catch(() => {});
    await page.setContent('<!doctype html><body style="background:#000"></body>');
    await sleep(3);
    const all = await processes(browser);
    const renderers = all.filter((p) => p.type === 'renderer').map((p) => p.pid);
    const [emptyCpu, emptyCpuAll] = await cpuPerCent([renderers, all.map((p) => p.pid)],
      FLIGHT_CPU_TO - FLIGHT_CPU_FROM);
    return { emptyCpu, emptyCpuAll };
  } finally {
    await chromium.close();
  }
}

// Each run's game figures over its empty page's.
function ratios(s) {
  return { flightRatio: s.flightCpu / s.emptyCpu, flightRatioAll: s.flightCpuAll / s.emptyCpuAll,
    idleRatio: s.idleCpu / s.emptyCpu, idleRatioAll: s.idleCpuAll / s.emptyCpuAll };
}

function siteSize(dir) {
  let bytes = 0, gzipped = 0;
  const files = readdirSync(dir, { recursive: true }).map((f) => join(dir, f)).filter((f) => statSync(f).isFile());
  for (const f of files) {
    bytes += statSync(f).size;
    gzipped += execFileSync('gzip', ['-9', '-c', f], { maxBuffer: 1 << 28 }).length;
  }
  return { files: files.length, bytes, gzipped };
}

const samples = [];
for (let i = 1; i <= runs; ++i) {
  console.error(`web_figures: run ${i} of ${runs}`);
  const s = { ...(await oneRun(i)), ...(await emptyPageRun()), ...(await fast3gRun()) };
  if (!(s.emptyCpu > 0 && s.emptyCpuAll > 0)) throw new Error(`run ${i}: the empty page took no CPU`);
  samples.push({ ...s, ...ratios(s) });
}

const version = execFileSync(chromiumPath(), ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
console.log(`KRAVIT web figures: ${runs} runs, ${cpus().length} cores, ${version}, headless, --disable-gpu`);
const rows = [['figure (runs)', 'median', 'range', 'expected']];
const row = (label, key, unit, digits, expected = '') => {
  const v = samples.map((s) => s[key]);
  const f = (x) => `${x.toFixed(digits)}${unit}`;
  rows.push([`${label} (${v.length})`, f(median(v)), `${f(Math.min(...v))} to ${f(Math.max(...v))}`, expected]);
};
row('start to first picture, first visit', 'firstPicture', ' ms', 0);
row('start to first picture, reload (service worker)', 'warmFirstPicture', ' ms', 0);
row('Fast 3G, first visit: the loading line shown', 'slowPaint', ' ms', 0);
row('Fast 3G, first visit: first picture', 'slowFirstPicture', ' ms', 0);
row('Fast 3G, reload (service worker): first paint', 'slowWarmPaint', ' ms', 0);
row('Fast 3G, reload (service worker): first picture', 'slowWarmFirstPicture', ' ms', 0);
row('renderer processes CPU, menu waiting for a key', 'idleCpu', ' %', 2, '< 1 % of a core');
row('all browser processes CPU, menu waiting', 'idleCpuAll', ' %', 2);
row('renderer processes CPU, title flight', 'flightCpu', ' %', 1, '≤ 10 % of a core');
row('all browser processes CPU, title flight', 'flightCpuAll', ' %', 1);
row('renderer processes CPU, an empty page (the reference)', 'emptyCpu', ' %', 3);
row('all browser processes CPU, an empty page', 'emptyCpuAll', ' %', 3);
row('CPU ratio, renderer: menu waiting / empty page', 'idleRatio', '', 1);
row('CPU ratio, all processes: menu waiting / empty page', 'idleRatioAll', '', 1);
row('CPU ratio, renderer: title flight / empty page', 'flightRatio', '', 0);
row('CPU ratio, all processes: title flight / empty page', 'flightRatioAll', '', 0);
row('flight on screen: pace drift', 'drift', ' %', 3, '< 0.5 %');
row('flight on screen: pictures per step', 'pictures', '', 3, '1');
row('flight on screen: step picture lateness, median', 'lateMedian', ' ms', 1);
row('flight on screen: the latest step picture', 'lateWorst', ' ms', 1);
const size = siteSize(siteDir);
rows.push([`site: ${size.files} files`, `${(size.bytes / 1024).toFixed(0)} KiB`, `gzip -9: ${(size.gzipped / 1024).toFixed(0)} KiB`,
  '< 1536 KiB']);
const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => r[c].length)));
const line = (r) => `| ${r.map((x, c) => x.padEnd(widths[c])).join(' | ')} |`;
console.log(line(rows[0]));
console.log(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
for (const r of rows.slice(1)) console.log(line(r));
