// Runs a native program headless the way the native end-to-end tests do:
// in a scratch directory holding a copy of the shipped city files, the
// script and the sound log kept beside it. The directory goes with
// remove(), or when the test's process ends.
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const repoRoot = new URL('../../../', import.meta.url).pathname.replace(/\/$/, '');

// The shot commands of a script, in order: the names its shots go by.
export function shotNames(script) {
  return script.split('\n').map((l) => l.trim()).filter((l) => /^shot\s/.test(l))
    .map((l) => l.replace(/^shot\s+/, ''));
}

// The runs' directories not removed yet, removed when the test's process
// ends, by an interrupt too (which then ends it as it would have).
const scratch = new Set();
const removeScratch = () => {
  for (const root of scratch) rmSync(root, { recursive: true, force: true });
  scratch.clear();
};
process.on('exit', removeScratch);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    removeScratch();
    process.kill(process.pid, signal);
  });
}

export class NativeRun {
  constructor(binDir, dataDir = join(repoRoot, 'data')) {
    this.binDir = binDir;
    this.root = mkdtempSync(join(tmpdir(), 'kravit-web-native-'));
    scratch.add(this.root);
    this.directory = join(this.root, 'work');
    this.io = join(this.root, 'io');
    mkdirSync(this.directory);
    mkdirSync(this.io);
    for (const name of readdirSync(dataDir))
      if (name.endsWith('.dat')) copyFileSync(join(dataDir, name), join(this.directory, name));
    this.runs = 0;
  }

  remove() {
    rmSync(this.root, { recursive: true, force: true });
    scratch.delete(this.root);
  }

  // Runs `program` on `script` in this run's directory (again and again:
  // what one run added, the next finds). Returns its status, standard
  // error, shots (in script order, those that were written), sound log and
  // speech log.
  run(script, { program = 'kravit', clock } = {}) {
    const n = this.runs++;
    const scriptPath = join(this.io, `script-${n}.txt`);
    const soundPath = join(this.io, `sound-${n}.log`);
    const speechPath = join(this.io, `speech-${n}.log`);
    writeFileSync(scriptPath, script);
    const env = { ...process.env, KRAVIT_HOST: 'headless', KRAVIT_SCRIPT: scriptPath, KRAVIT_SOUND_LOG: soundPath,
      KRAVIT_SPEECH_LOG: speechPath };
    delete env.KRAVIT_CLOCK;
    if (clock) env.KRAVIT_CLOCK = clock;
    const names = shotNames(script);
    if (new Set(names).size !== names.length) throw new Error('a script names a shot twice');
    for (const name of names) rmSync(join(this.directory, name), { force: true });
    const binary = join(this.binDir, program);
    if (!existsSync(binary)) throw new Error(`no native ${program} in ${this.binDir}`);
    const r = spawnSync(binary, [], { cwd: this.directory, env, encoding: 'utf8', timeout: 120000 });
    if (r.error) throw r.error;
    const shots = [];
    for (const name of names) {
      const path = join(this.directory, name);
      if (existsSync(path)) shots.push({ name, bytes: readFileSync(path) });
    }
    return {
      status: r.status,
      stderr: r.stderr,
      shots,
      soundLog: existsSync(soundPath) ? readFileSync(soundPath, 'utf8') : '',
      speechLog: existsSync(speechPath) ? readFileSync(speechPath, 'utf8') : '',
    };
  }
}

// One run of `script` (as run() takes it) in a directory of its own,
// removed after.
export function runOnce(binDir, script, options) {
  const run = new NativeRun(binDir);
  try {
    return run.run(script, options);
  } finally {
    run.remove();
  }
}
