// The player's own cities out of the browser and back in: the lines of the
// per-letter files that the shipped ones lack, saved as a UTF-8 text, one
// city a line; such a text loaded and its cities added by the game's
// rules, all of them in one store.
'use strict';
(function() {
  const page = window.kravitPageParts;
  const LETTERS = 'абвгдежзийклмнопрстуфхцчшщэюя';
  const DATABASE = '/player', STORE = 'FILE_DATA';
  // Larger than any list a player keeps; the game refuses more as well.
  const LARGEST = 256 * 1024;
  const cp866 = new TextDecoder('ibm866');
  const letterFile = (letter) => `${letter}p.dat`;

  // A per-letter file's cities as the game reads them: lines up to 1Ah.
  function citiesOf(bytes) {
    const end = bytes.indexOf(0x1a);
    const text = cp866.decode(end < 0 ? bytes : bytes.subarray(0, end));
    return text.split('\r\n').filter((line) => line !== '');
  }

  // The player's files as the page holds them, by name: where the browser
  // keeps none, these are all there are.
  function pageFiles() {
    const files = {};
    for (const letter of LETTERS) {
      const name = letterFile(letter);
      try {
        files[name] = Module.FS.readFile(`${DATABASE}/${name}`);
      } catch (e) { /* not copied yet */ }
    }
    return files;
  }

  // The player's files as IndexedDB holds them now, by name; none when the
  // game has stored nothing yet.
  function storedFiles() {
    if (window.Module?.kravitFiles?.kept() === false) return Promise.resolve(pageFiles());
    return new Promise((resolve, reject) => {
      const opening = indexedDB.open(DATABASE);
      // A database made here would be none of the game's.
      opening.onupgradeneeded = () => opening.transaction.abort();
      opening.onerror = (e) => { e.preventDefault(); resolve({}); };
      opening.onsuccess = () => {
        const db = opening.result;
        if (!db.objectStoreNames.contains(STORE)) { db.close(); return resolve({}); }
        const files = {};
        const store = db.transaction([STORE], 'readonly').objectStore(STORE);
        LETTERS.split('').forEach((letter) => {
          const name = letterFile(letter);
          const got = store.get(`${DATABASE}/${name}`);
          got.onsuccess = () => { if (got.result?.contents) files[name] = new Uint8Array(got.result.contents); };
        });
        store.transaction.oncomplete = () => { db.close(); resolve(files); };
        store.transaction.onerror = (e) => { e.preventDefault(); db.close(); reject(store.transaction.error); };
      };
    });
  }

  function shippedCities(name) {
    try {
      return new Set(citiesOf(Module.FS.readFile(`/shipped/${name}`)));
    } catch (e) {
      return new Set();
    }
  }

  // The cities the player added, in the order of the letters and of adding.
  async function ownCities() {
    const files = await storedFiles();
    const own = [];
    for (const letter of LETTERS) {
      const name = letterFile(letter);
      if (!files[name]) continue;
      const shipped = shippedCities(name);
      for (const city of citiesOf(files[name])) if (!shipped.has(city)) own.push(city);
    }
    return own;
  }

  function download(text, name) {
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    link.download = name;
    link.href = url;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function exportCities() {
    stopWatching();
    try {
      const own = await ownCities();
      if (!own.length) return page.say('Своих городов пока нет: сохранять нечего.');
      download(own.map((c) => c + '\n').join(''), 'kravit-cities.txt');
      page.say(`Сохранено городов: ${own.length}.`);
    } catch (e) {
      console.warn(`kravit: the cities could not be read: ${e}`);
      page.say('Браузер не отдал города: сохранить их не удалось.');
    }
  }

  const FAULTS = {
    1: () => 'Файл слишком большой для списка городов.',
    2: (line) => `Файл не в UTF-8 (строка ${line}): города не загружены.`,
    3: (line) => `В строке ${line} управляющие символы: это не список городов. Ничего не загружено.`,
    4: (line) => `В строке ${line} буквы, которых нет в игре. Ничего не загружено.`,
    5: (line) => `Строка ${line} длиннее поля ввода игры. Ничего не загружено.`,
    6: (line) => `В строке ${line} не один город (пробел в начале, запятая или кавычка). Ничего не загружено.`,
    7: (line) => `Город в строке ${line} начинается не с буквы игры. Ничего не загружено.`,
    8: (line) => `В строке ${line} латинские буквы среди русских. Ничего не загружено.`,
    9: (line) => `В строке ${line} пробел в конце. Ничего не загружено.`,
    10: (line) => `В строке ${line} неразрывный пробел. Ничего не загружено.`,
    11: (line) => `В строке ${line} заглавные буквы: в игре города пишутся строчными. Ничего не загружено.`,
  };

  // What the game made of an import, told in Russian.
  function told(result) {
    if (result.fault === -1) return 'Игра ещё не готова принять города: попробуйте через минуту.';
    if (result.fault === -2) return 'Файлы игры недоступны: города не загружены.';
    if (result.fault !== 0) return (FAULTS[result.fault] || (() => 'Файл не подходит: города не загружены.'))(result.line);
    return `Добавлено городов: ${result.added}, уже были в списке: ${result.listed}.`;
  }

  // The text composed (NFC), so that a letter typed as two code points is
  // the game's one; a text that is no UTF-8 goes as it is, for the game to
  // find the line at fault.
  function composed(bytes) {
    let text;
    try {
      text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
    } catch (e) {
      return bytes;
    }
    const nfc = text.normalize('NFC');
    return nfc === text ? bytes : new TextEncoder().encode(nfc);
  }

  const message = document.getElementById('message');
  const LOADING = 'Загружаю города…';
  // An import longer than this is told as it works.
  const SHOW_LOADING_MS = 1000;
  // The browser's word on keeping the files (asked for with the first city
  // stored) may come just before the import's line or just after it: a
  // line said that close to it is shown beside it, not instead.
  const BESIDE_MS = 10000;
  let watching = null;

  // A line of this page's own is never put beside the last import's.
  function stopWatching() {
    if (watching) watching.disconnect();
    watching = null;
  }

  function sayBeside(line, before) {
    stopWatching();
    const now = message.textContent;
    const other = now !== before && now !== LOADING && now !== '' ? now : '';
    page.say(other ? `${other} ${line}` : line);
    const shown = message.textContent;
    const watch = watching = new MutationObserver(() => {
      const text = message.textContent;
      if (text === shown || text === '' || text.includes(line)) return;
      watch.disconnect();
      page.say(`${shown} ${text}`);
    });
    watch.observe(message, { childList: true, characterData: true, subtree: true });
    setTimeout(() => watch.disconnect(), BESIDE_MS);
  }

  const picker = document.createElement('input');
  picker.type = 'file';
  picker.accept = '.txt,text/plain';
  picker.hidden = true;
  document.body.appendChild(picker);

  // The cities of `file` (a Blob) added by the game; what it said, told.
  async function importFile(file) {
    if (!window.Module?.kravitFiles || page.params.has('script')) {
      return page.say('Здесь города не загружаются.');
    }
    stopWatching();
    if (file.size > LARGEST) return page.say(FAULTS[1]());
    const before = message.textContent;
    const loading = setTimeout(() => page.say(LOADING), SHOW_LOADING_MS);
    let result;
    try {
      const bytes = composed(new Uint8Array(await file.arrayBuffer()));
      result = await Module.kravitFiles.importCities(bytes);
    } finally {
      clearTimeout(loading);
    }
    sayBeside(told(result), before);
    return result;
  }
  page.importCities = importFile;
  page.exportCities = exportCities;

  picker.addEventListener('change', () => {
    const file = picker.files[0];
    picker.value = '';
    if (file) importFile(file);
    page.focusKeys();
  });
  document.getElementById('export-cities').addEventListener('click', () => {
    exportCities();
    page.focusKeys();
  });
  document.getElementById('import-cities').addEventListener('click', () => picker.click());
})();
