// The keys of a US keyboard that the game's built-in ЙЦУКЕН layout turns
// into each Cyrillic letter, by KeyboardEvent.code.
const rows = [
  ['ё', 'Backquote'], ['-', 'Minus'],
  ['й', 'KeyQ'], ['ц', 'KeyW'], ['у', 'KeyE'], ['к', 'KeyR'], ['е', 'KeyT'], ['н', 'KeyY'], ['г', 'KeyU'],
  ['ш', 'KeyI'], ['щ', 'KeyO'], ['з', 'KeyP'], ['х', 'BracketLeft'], ['ъ', 'BracketRight'],
  ['ф', 'KeyA'], ['ы', 'KeyS'], ['в', 'KeyD'], ['а', 'KeyF'], ['п', 'KeyG'], ['р', 'KeyH'], ['о', 'KeyJ'],
  ['л', 'KeyK'], ['д', 'KeyL'], ['ж', 'Semicolon'], ['э', 'Quote'],
  ['я', 'KeyZ'], ['ч', 'KeyX'], ['с', 'KeyC'], ['м', 'KeyV'], ['и', 'KeyB'], ['т', 'KeyN'], ['ь', 'KeyM'],
  ['б', 'Comma'], ['ю', 'Period'],
];
export const russianKey = new Map(rows);

// A key pressed by its KeyboardEvent.code. Puppeteer's WebDriver BiDi
// keyboard knows no "Space", sends Shift's '"' for "Quote" and the keypad's
// Enter for "Enter": there the three go as WebDriver's own values whose
// key they are ("\uE006" is WebDriver's Return, the main Enter).
const bidiKeys = new Map([['Space', ' '], ['Quote', "'"], ['Enter', '\uE006']]);
export function keyPresser(page, engine) {
  if (engine === 'chromium') return (code) => page.keyboard.press(code);
  return (code) => page.keyboard.press(bidiKeys.get(code) ?? code);
}

// Text put in as an input method puts it, with no key events: the page
// takes it from the focused field's beforeinput, all of it at once.
// Chromium's DevTools protocol has Input.insertText for it. WebDriver BiDi
// has nothing of the kind, and Firefox's editing command fires input but
// no beforeinput, so there the event is the test's own; that the page took
// it is checked by its default being prevented.
export async function textInserter(page, engine) {
  if (engine === 'chromium') {
    const client = await page.createCDPSession();
    return (text) => client.send('Input.insertText', { text });
  }
  return (text) => page.evaluate((data) => {
    const event = new InputEvent('beforeinput', { inputType: 'insertText', data, bubbles: true, cancelable: true });
    if (document.activeElement.dispatchEvent(event)) throw new Error(`the page did not take the text "${data}"`);
  }, text);
}
