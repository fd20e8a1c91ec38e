// Headless browsers from the machine's own packages: Chromium over the
// DevTools protocol, Firefox ESR over WebDriver BiDi; never a downloaded
// browser, never the network.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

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

// The engines a test may be run in by launch().
export const engines = ['chromium', 'firefox'];

// A browser with a fresh profile of its own; close() removes the profile.
// `engine` is 'chromium' (the default) or 'firefox'; `extraArgs` are
// Chromium's, `prefs` Firefox's.
export async function launch({ engine = 'chromium', extraArgs = [], prefs = {} } = {}) {
  if (engine === 'firefox') return launchFirefox(prefs);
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
  });
  return closing(browser, profile, 'chromium');
}

async function launchFirefox(prefs) {
  const profile = mkdtempSync(join(tmpdir(), 'kravit-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath(), headless: true, userDataDir: profile,
    protocolTimeout: 240000, defaultViewport: { width: 1024, height: 768 },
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

function closing(browser, profile, engine) {
  return {
    browser,
    profile,
    engine,
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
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
