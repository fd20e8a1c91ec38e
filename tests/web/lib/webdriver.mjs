// WebKitGTK driven over classic W3C WebDriver: Debian's WebKitWebDriver
// starts its MiniBrowser in automation mode on a private X display of
// ours (GTK's WebKit has no headless mode), and this client speaks the
// protocol's few commands a test needs with Node's own fetch.
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

function onPath(name, setting, what) {
  if (process.env[setting]) return process.env[setting];
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    try {
      accessSync(join(dir, name), constants.X_OK);
      return join(dir, name);
    } catch { /* not here */ }
  }
  throw new Error(`no ${what} on PATH, nor in ${setting}`);
}

export const webKitDriverPath = () =>
  onPath('WebKitWebDriver', 'KRAVIT_WEBKIT_DRIVER', 'WebKitWebDriver (Debian package webkit2gtk-driver)');
export const xvfbPath = () => onPath('Xvfb', 'KRAVIT_XVFB', 'Xvfb (Debian package xvfb)');

// A child process whose first lines are kept for failure messages.
function child(path, args, options) {
  const proc = spawn(path, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  let said = '';
  const listen = (chunk) => { if (said.length < 20000) said += chunk; };
  proc.stdout.on('data', listen);
  proc.stderr.on('data', listen);
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  // A test run that ends without close() leaves no X server or driver.
  const orphaned = () => proc.kill('SIGKILL');
  process.once('exit', orphaned);
  exited.then(() => process.off('exit', orphaned));
  return {
    process: proc,
    said: () => said,
    exited,
    async stop() {
      if (proc.exitCode !== null || proc.signalCode !== null) return;
      proc.kill('SIGTERM');
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// An X server of our own: the browser's windows never reach a real
// desktop, and the display number is the one Xvfb found free.
async function startXvfb() {
  const x = child(xvfbPath(), ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp']);
  const display = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Xvfb named no display: ${x.said()}`)), 20000);
    let named = '';
    x.process.stdout.on('data', (chunk) => {
      const m = /^(\d+)\n/.exec(named += chunk);
      if (m) { clearTimeout(timer); resolve(`:${m[1]}`); }
    });
    x.exited.then((code) => { clearTimeout(timer); reject(new Error(`Xvfb ended (${code}): ${x.said()}`)); });
  });
  try {
    return { display: await display, stop: () => x.stop() };
  } catch (e) {
    await x.stop();
    throw e;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One WebDriver command; a protocol error becomes an Error with its word.
async function command(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // Longer than any script's own timeout: only a driver gone dumb.
    signal: AbortSignal.timeout(300000),
  });
  const reply = await response.json().catch(() => ({}));
  if (!response.ok || reply.value?.error)
    throw new Error(`WebDriver ${method} ${path}: ${reply.value?.error ?? response.status}: ${reply.value?.message ?? ''}`);
  return reply.value;
}

// Runs `fn` (a function, or its source) in the page with `args` (JSON
// values) and gives what its result settles to; a thrown error or a
// rejection comes back as an Error. The async form is used because it
// awaits a promise in every driver, and the wrapper keeps the page's own
// error message.
function asyncScript(fn) {
  return `const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, -1);
Promise.resolve().then(() => (${fn}).apply(null, args)).then(
  (value) => done({ value: value === undefined ? null : value }),
  (e) => done({ error: String(e && e.stack ? e.message + '\\n' + e.stack : e) }));`;
}

// The page's console and uncaught errors from the moment this runs on:
// classic WebDriver has no console of its own, and WebKitGTK no BiDi.
function captureConsole() {
  if (window.__kravitTestConsole) return;
  const lines = window.__kravitTestConsole = [];
  for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[type].bind(console);
    console[type] = (...parts) => {
      lines.push(`console.${type}: ${parts.map(String).join(' ')}`);
      original(...parts);
    };
  }
  window.addEventListener('error', (e) => lines.push(`page error: ${e.message}`));
  window.addEventListener('unhandledrejection', (e) => lines.push(`page error: ${e.reason}`));
}

// WebKitGTK's MiniBrowser with a fresh data directory of its own (its
// HOME and XDG directories, removed by close()), on its own display.
// `env`, when given, is the driver's (and so the browser's) environment
// but for the display and those directories.
export async function launchWebKit({ env = process.env, args = [] } = {}) {
  const driverPath = webKitDriverPath();
  const profile = mkdtempSync(join(tmpdir(), 'kravit-webkit-'));
  const dirs = {};
  for (const [name, sub] of [['XDG_CONFIG_HOME', 'config'], ['XDG_DATA_HOME', 'data'],
    ['XDG_CACHE_HOME', 'cache'], ['XDG_RUNTIME_DIR', 'runtime']]) {
    dirs[name] = join(profile, sub);
    mkdirSync(dirs[name], { mode: 0o700 });
  }
  let x, driver, base, session;
  const close = async () => {
    if (session) await command(base, 'DELETE', `/session/${session}`).catch(() => {});
    session = undefined;
    await driver?.stop();
    await x?.stop();
    rmSync(profile, { recursive: true, force: true });
  };
  try {
    x = await startXvfb();
    const port = await freePort();
    base = `http://127.0.0.1:${port}`;
    driver = child(driverPath, [`--port=${port}`], {
      // No accessibility bus to look for: there is no desktop session.
      env: { ...env, DISPLAY: x.display, HOME: profile, NO_AT_BRIDGE: '1', ...dirs },
    });
    for (const until = Date.now() + 20000; ;) {
      const ready = await command(base, 'GET', '/status').then((s) => s.ready, () => false);
      if (ready) break;
      if (driver.process.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driver.said()}`);
      if (Date.now() > until) throw new Error(`WebKitWebDriver not ready: ${driver.said()}`);
      await new Promise((r) => setTimeout(r, 100));
    }
    // The driver finds MiniBrowser itself and adds --automation, which
    // keeps the browser's site data in memory.
    const browserOptions = { args };
    if (process.env.KRAVIT_WEBKIT_BROWSER) browserOptions.binary = process.env.KRAVIT_WEBKIT_BROWSER;
    const created = await command(base, 'POST', '/session',
      { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': browserOptions } } });
    session = created.sessionId;
    const at = `/session/${session}`;
    await command(base, 'POST', `${at}/timeouts`, { script: 240000, pageLoad: 60000 });
    await command(base, 'POST', `${at}/window/rect`, { width: 1024, height: 768 });
    const webkit = {
      engine: 'webkit',
      profile,
      version: created.capabilities?.browserVersion,
      // Loads `url` in the session's window and waits for its load event.
      navigate: (url) => command(base, 'POST', `${at}/url`, { url }),
      async evaluate(fn, ...values) {
        const r = await command(base, 'POST', `${at}/execute/async`, { script: asyncScript(fn), args: values });
        if (r?.error !== undefined) throw new Error(`in the page: ${r.error}`);
        return r?.value;
      },
      // The page's console lines since captureConsole() ran after its load.
      said: () => webkit.evaluate(() => window.__kravitTestConsole ?? []).catch(() => []),
      captureConsole: () => webkit.evaluate(captureConsole),
      close,
    };
    return webkit;
  } catch (e) {
    const said = driver?.said();
    await close();
    if (said) e.message += `\nWebKitWebDriver said:\n${said}`;
    throw e;
  }
}
