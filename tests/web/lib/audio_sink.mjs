// A private PulseAudio daemon with one null sink, for a browser to play
// into and a test to record what it played: the sound a player would have
// heard, without a sound card. Debian packages pulseaudio, pulseaudio-utils.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, recordConsole } from './browser.mjs';
import { detectTones, matchTune, soundEntries } from './tones.mjs';
import { within } from './setup.mjs';

export const RATE = 48000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the daemon; resolves once its socket takes clients.
export async function startSink() {
  const dir = mkdtempSync(join(tmpdir(), 'kravit-pulse-'));
  const socket = join(dir, 'native');
  // Its own home and runtime directories: nothing of the machine's own sound.
  const own = { HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: join(dir, 'run'), XDG_CONFIG_HOME: dir };
  const daemonEnv = { ...process.env, ...own };
  delete daemonEnv.PULSE_SERVER;
  const daemon = spawn('pulseaudio', [
    '--daemonize=no', '--exit-idle-time=-1', '-n', '--use-pid-file=no', '--disable-shm=yes',
    `--load=module-null-sink sink_name=kravit rate=${RATE} channels=1`,
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], { env: daemonEnv, stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  daemon.stderr.on('data', (d) => { said += d; });
  const exited = new Promise((r) => daemon.once('exit', r));
  daemon.once('error', (e) => { said += `${e.message}\n`; });
  const server = `unix:${socket}`;
  const clientEnv = { ...own, PULSE_SERVER: server };
  for (let i = 0; !existsSync(socket); ++i) {
    if (daemon.exitCode !== null || i > 100) {
      daemon.kill();
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`no PulseAudio daemon (Debian packages pulseaudio, pulseaudio-utils): ${said}`);
    }
    await sleep(50);
  }
  return {
    server,
    // The environment for a browser playing into the sink.
    env: (base = process.env) => ({ ...base, ...clientEnv }),
    // Records the sink's monitor; resolves once the recording has begun,
    // that is once the sink's first sound (its silence, when nothing
    // plays) has come through. samples() gives what it holds so far,
    // stop() ends it and gives all of it.
    async record() {
      const parec = spawn('parec', ['-d', 'kravit.monitor', '--raw', '--format=s16le',
        `--rate=${RATE}`, '--channels=1', '--latency-msec=20'],
      { env: { ...process.env, ...clientEnv }, stdio: ['ignore', 'pipe', 'pipe'] });
      const chunks = [];
      let errors = '';
      const done = new Promise((r) => parec.once('close', r));
      const begun = new Promise((resolve, reject) => {
        parec.stdout.once('data', resolve);
        done.then(() => reject(new Error(`parec ended before it recorded: ${errors}`)));
      });
      parec.stdout.on('data', (d) => chunks.push(d));
      parec.stderr.on('data', (d) => { errors += d; });
      const samples = () => {
        const bytes = Buffer.concat(chunks);
        const copy = new Uint8Array(bytes.length & ~1);
        copy.set(bytes.subarray(0, copy.length));
        return new Int16Array(copy.buffer);
      };
      try {
        await within(20000, begun, 'the recording of the sink');
      } catch (e) {
        parec.kill('SIGKILL');
        throw e;
      }
      return {
        samples,
        async stop() {
          parec.kill('SIGTERM');
          await done;
          return samples();
        },
      };
    },
    async close() {
      daemon.kill('SIGTERM');
      await Promise.race([exited, sleep(3000)]);
      if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill('SIGKILL');
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A browser of `engine` that plays into `sink`, headless Chromium unmuted.
// Its sound reaches the sound server through threads of ordinary priority
// (all of Firefox's, and PulseAudio's client thread in Chromium's audio
// service), which a desktop's rtkit would raise; on a busy machine they
// wait their turn for tens of milliseconds and the stream runs dry in the
// middle of a note. So the browser's processes and threads get the sound
// server's own priority (nice -11) where the system allows it, as root,
// and keep their own elsewhere. Chromium starts its audio service when a
// page first plays and sets its threads' priorities itself: they are
// raised again as they come, four times a second.
export async function launchHearing(engine, sink) {
  const browser = await launch({ engine, env: sink.env(), sound: true });
  const group = browser.browser.process()?.pid;
  const raise = () => spawnSync('renice', ['-n', '-11', '-g', String(group)], { stdio: 'ignore' }).status === 0;
  if (!group || !raise()) return browser;
  const keeper = setInterval(raise, 250);
  keeper.unref();
  const close = browser.close;
  browser.close = () => {
    clearInterval(keeper);
    return close();
  };
  return browser;
}

// The title tune as a player hears it: the site's first page, a tap on its
// screen (a touch starts the sound and hands the game no key, so the title
// plays to its end), the sink recorded until the tune's last note has
// ended. The tap comes `tap.seconds` after the first picture, or once the
// sound log holds `tap.flightTones` of the flight's tones; `preload` runs
// in the page before its scripts. Gives the sound log's notes, the tones
// heard, and what the page counted of its tones.
export async function hearTitleTune(engine, siteUrl, { tap = { seconds: 1 }, preload } = {}) {
  const sink = await startSink();
  let browser;
  try {
    browser = await launchHearing(engine, sink);
    const [page] = await browser.browser.pages();
    const said = recordConsole(page);
    const progress = { step: 'the first picture' };
    try {
      return await playTitle(page, sink, siteUrl, tap, preload, progress);
    } catch (e) {
      const at = await page.evaluate(() => [window.kravit.soundLog().split('\n').length - 1, ...window.kravit.errors])
        .catch(() => []);
      e.message = `${engine}, waiting for ${progress.step} (sound log: ${at[0]} lines): ${e.message}; ` +
        `page: ${[...said, ...at.slice(1)].join(' | ')}`;
      throw e;
    }
  } finally {
    await browser?.close();
    await sink.close();
  }
}

async function playTitle(page, sink, siteUrl, tap, preload, progress) {
  if (preload) await page.evaluateOnNewDocument(preload);
  progress.step = 'the recording';
  const recording = await sink.record();
  try {
    progress.step = 'the first picture';
    await page.goto(`${siteUrl}index.html?soundlog=1`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.kravit.firstPictureAt !== undefined, { timeout: 60000 });
    progress.step = 'the tap';
    if (tap.flightTones) {
      await page.waitForFunction((n) => window.kravit.soundLog().split('\n').length > n,
        { timeout: 90000, polling: 20 }, tap.flightTones);
    } else {
      const shown = await page.evaluate(() => performance.now() - window.kravit.firstPictureAt);
      await sleep(Math.max(0, tap.seconds * 1000 - shown));
    }
    await page.click('#screen');
    progress.step = 'the tune';
    // The tune's last note is logged as it starts.
    const notes = async () => tuneNotes(await page.evaluate(() => window.kravit.soundLog()));
    await page.waitForFunction(() => / 440\.0+$/m.test(window.kravit.soundLog()),
      { timeout: 120000, polling: 200 });
    progress.step = 'the tune in the recording';
    const heard = await tuneRecorded(recording, await notes());
    const counted = await page.evaluate(() => Module.kravitWeb.sound ? { ...Module.kravitWeb.sound } : null);
    return { notes: await notes(), heard, counted };
  } finally {
    await recording.stop();
  }
}

// The tones of the recording once it holds every note of `notes` whole and
// in time, and some silence after the last; a tune that never gets there
// (a note lost, cut or late beyond its neighbours) is what the recording
// has `patienceMs` after the tune's last note began.
async function tuneRecorded(recording, notes, { patienceMs = 12000, everyMs = 100 } = {}) {
  const until = Date.now() + patienceMs;
  for (;;) {
    const samples = recording.samples();
    const heard = detectTones(samples, RATE);
    const matched = matchTune(notes, heard);
    const last = matched.at(-1);
    if (matched.every(Boolean) && samples.length / RATE > last.start + last.length + 0.1) return heard;
    if (Date.now() > until) return heard;
    await sleep(everyMs);
  }
}

// The title's tune in its sound log: the notes after the flight's silences.
export function tuneNotes(log) {
  return soundEntries(log).filter((e) => e.frequency > 0 && e.frequency < 20000);
}
