// Browsers from the machine's own packages: Chromium over the DevTools
// protocol and Firefox ESR over WebDriver BiDi, both headless, and
// WebKitGTK over classic WebDriver on a display of its own; never a
// downloaded browser, never the network.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { launchWebKit } from './webdriver.mjs';

function onPath(names, setting, what) {
  if (process.env[setting]) return process.env[setting];
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  throw new Error(`no ${what} on PATH, nor in ${setting}`);
}

export const chromiumPath = () =>
  onPath(['chromium', 'chromium-browser', 'google-chrome'], 'KRAVIT_CHROMIUM', 'Chromium (Debian package chromium)');
export const firefoxPath = () =>
  onPath(['firefox-esr', 'firefox'], 'KRAVIT_FIREFOX', 'Firefox (Debian package firefox-esr)');

// The engines puppeteer drives: launch() gives their `browser`.
export const engines = ['chromium', 'firefox'];
// Every engine launch() knows; WebKit's has no puppeteer `browser`, only
// the open() that all of them have.
export const allEngines = [...engines, 'webkit'];

// A browser with a fresh profile of its own; close() removes the profile.
// `engine` is 'chromium' (the default), 'firefox' or 'webkit'; `extraArgs`
// are Chromium's, `prefs` Firefox's; `env`, when given, the browser's
// whole environment; `sound` lets headless Chromium play to the sound
// server (puppeteer mutes it). open(url) gives a page in any engine.
export async function launch({ engine = 'chromium', extraArgs = [], prefs = {}, env, sound = false } = {}) {
  if (engine === 'firefox') return launchFirefox(prefs, env);
  if (engine === 'webkit') return openingWebKit(await launchWebKit(env ? { env } : {}));
  if (engine !== 'chromium') throw new Error(`no engine ${engine}`);
  const profile = mkdtempSync(join(tmpdir(), 'kravit-chromium-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // Timers of a page in the background must not be slowed: nothing here is in front.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // headless: true is --headless=new.
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args,
    userDataDir: profile, protocolTimeout: 240000, defaultViewport: { width: 1024, height: 768 },
    ...(env ? { env } : {}),
    ...(sound ? { ignoreDefaultArgs: ['--mute-audio'] } : {}),
  });
  return closing(browser, profile, 'chromium');
}

async function launchFirefox(prefs, env) {
  const profile = mkdtempSync(join(tmpdir(), 'kravit-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath(), headless: true, userDataDir: profile,
    protocolTimeout: 240000, defaultViewport: { width: 1024, height: 768 },
    ...(env ? { env } : {}),
    extraPrefsFirefox: {
      // Nothing of the browser's own goes to the network.
      'app.update.enabled': false, 'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false, 'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false, 'extensions.getAddons.cache.enabled': false,
      // Timers of a page in the background must not be slowed.
      'dom.min_background_timeout_value': 4, 'dom.timeout.enable_budget_timer_throttling': false,
      ...prefs,
    },
  });
  return closing(browser, profile, 'firefox');
}

// A page at `url` once loaded, the same in every engine: evaluate(fn,
// ...args) as puppeteer's, said() its console lines, close().
function closing(browser, profile, engine) {
  return {
    browser,
    profile,
    engine,
    async open(url) {
      const page = await browser.newPage();
      const lines = recordConsole(page);
      await page.goto(url, { waitUntil: 'load', timeout: 60000 }).catch(async (e) => {
        await page.close().catch(() => {});
        throw e;
      });
      return {
        page,
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        said: async () => lines,
        close: () => page.close(),
      };
    },
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// WebKit's one window serves one page at a time; close() leaves it blank.
function openingWebKit(webkit) {
  return {
    browser: null,
    webkit,
    profile: webkit.profile,
    engine: 'webkit',
    async open(url) {
      await webkit.navigate(url);
      await webkit.captureConsole();
      return {
        evaluate: (fn, ...args) => webkit.evaluate(fn, ...args),
        said: () => webkit.said(),
        close: () => webkit.navigate('about:blank'),
      };
    },
    close: () => webkit.close(),
  };
}

// Every console message and page error of a page, for failure messages.
export function recordConsole(page) {
  const lines = [];
  page.on('console', (m) => lines.push(`console.${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => lines.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => lines.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  return lines;
}
