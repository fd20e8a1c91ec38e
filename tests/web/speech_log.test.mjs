// The scripted page's speech log against the native headless host's
// KRAVIT_SPEECH_LOG: the same script says the same lines, at the same
// virtual times, with the same urgency, in each engine.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { allEngines, launch } from './lib/browser.mjs';
import { NativeRun } from './lib/native.mjs';
import { serve } from './lib/serve.mjs';
import { nativeBin, pageUrl, siteDir, within } from './lib/setup.mjs';

// Each script with the lines its native run must say, so that a script
// gone stale cannot pass by saying nothing on both sides.
const cases = [
  {
    script: 'refusals.txt',
    says: [/\turgent\tИгра, 2 из 4$/, /\tpolite\tВам на «А»$/, /\tpolite\tГород «кострома» уже назван$/,
      /\tpolite\tГорода «кравитово» нет в списке$/, /\tpolite\tНе та буква\. Вам на «К»$/,
      /\tpolite\tНа «1» города не начинаются$/, /\tpolite\tГорода вводятся строчными буквами$/,
      /\tpolite\tНичего не введено$/, /\turgent\t[а-я-]+: [А-Я]/, /\turgent\tВам на «К»\. Вы назвали 2 города/,
      /\tpolite\tВы сдались\. Нажмите любую клавишу, чтобы вернуться в меню\.$/],
  },
  { script: 'menu.txt', says: [/\turgent\tПравила, 1 из 4$/] },
  { script: 'rules.txt', says: [/\tpolite\tНажмите любую клавишу, чтобы вернуться в меню\.$/] },
  { script: 'adding.txt', says: [/\tpolite\tГород «абвгдейск» добавлен\.$/] },
  { script: 'start.txt', program: 'start', says: [/\tpolite\tКравит\. Нажмите любую клавишу/] },
];

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

const nativeRuns = new Map();
function nativeLog(c, text) {
  if (!nativeRuns.has(c.script)) {
    const native = new NativeRun(nativeBin).run(text, { program: c.program });
    assert.equal(native.status, 0, `native run: ${native.stderr}`);
    for (const line of c.says) assert.match(native.speechLog, new RegExp(line.source, 'm'), 'the native run');
    nativeRuns.set(c.script, native.speechLog);
  }
  return nativeRuns.get(c.script);
}

for (const engine of allEngines) describe(engine, () => {
  let browser;
  before(async () => { browser = await launch({ engine }); });
  after(async () => { await browser?.close(); });

  for (const c of cases) test(`${engine}: ${c.script}${c.program ? ` (program ${c.program})` : ''}`, async () => {
    const text = readFileSync(join(import.meta.dirname, 'scripts', c.script), 'utf8');
    const want = nativeLog(c, text);
    const page = await browser.open(pageUrl(server.url, { script: text, program: c.program }));
    let got;
    try {
      await within(180000, page.evaluate(() => window.kravit.done), 'window.kravit.done');
      got = await page.evaluate(() => window.kravit.speechLog());
    } finally {
      await page.close();
    }
    const gotLines = got.split('\n'), wantLines = want.split('\n');
    const differs = wantLines.findIndex((l, n) => gotLines[n] !== l);
    const i = differs >= 0 ? differs : wantLines.length;
    assert.ok(got === want, `${c.script} in ${engine}: the speech log differs from the native one at line ` +
      `${i + 1}: "${gotLines[i] ?? '(none)'}", native "${wantLines[i] ?? '(none)'}"\nnative:\n${want}`);
  });
});
