/*
 * Turns SDL key and text events into PC key presses, and picks out the keys the window keeps for
 * itself. A key press is either answered at once in key_down or left to the text event that
 * follows, which brings the character of the host's layout. Two fields link the events:
 * text_answered_ makes text_input drop text already dealt with, and text_scan_ lends it the scan
 * code of the key. Events must therefore be fed in the order SDL sends them.
 */
#include "key_translation.h"

#include <algorithm>
#include <array>
#include <utility>

#include "../../cp866.h"
#include "../kit/pc_keys.h"
#include "dom_keys.h"

namespace console::host {

namespace {

// Pairs a physical key as SDL numbers it with its PC scan code.
struct ScanCode {
  SDL_Scancode sdl;
  std::uint8_t pc;
};

// Each SDL key stands here once, but PC codes repeat: both Enter keys give 28, and Home and keypad
// 7 both give 71. The way back from a PC code to a key is therefore not unique.
constexpr auto kScanCodes = std::to_array<ScanCode>({
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 28},
    {SDL_SCANCODE_RCTRL, 29},
    {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_RALT, 56},
    {SDL_SCANCODE_HOME, 71},
    {SDL_SCANCODE_UP, 72},
    {SDL_SCANCODE_PAGEUP, 73},
    {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_DOWN, 80},
    {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83},
});

// SDL numbers the keypad 1 to 9 and then 0, so the range from KP_1 to KP_0 holds all ten digits.
bool is_keypad_digit(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_0) || s == SDL_SCANCODE_KP_PERIOD;
}

// What a keypad key types when it types at all; Num Lock decides for the
// digits, Shift turning them back into cursor keys as on the PC.
std::optional<std::uint8_t> keypad_character(SDL_Scancode s, std::uint16_t modifiers) {
  switch (s) {
    case SDL_SCANCODE_KP_DIVIDE:
      return '/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return '*';
    case SDL_SCANCODE_KP_MINUS:
      return '-';
    case SDL_SCANCODE_KP_PLUS:
      return '+';
    default:
      break;
  }
  if (!is_keypad_digit(s)) return std::nullopt;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  // Equal states mean a cursor key: both off, or Shift undoing Num Lock. Shift without Num Lock
  // types the digit.
  if (num_lock == shift) return std::nullopt;
  if (s == SDL_SCANCODE_KP_PERIOD) return '.';
  if (s == SDL_SCANCODE_KP_0) return '0';
  // Keypad 4 lies three codes after keypad 1, giving '1' + 3 = '4'. Zero comes after 9 in SDL's
  // order and had to be handled above.
  return static_cast<std::uint8_t>('1' + (s - SDL_SCANCODE_KP_1));
}

// The row of the window's keys this key is one of, if any.
const WindowKey* window_key_of(SDL_Scancode scancode) {
  // Resolved once, on the first call; rows keep the order of kWindowKeys, so an index here is an
  // index there.
  static const auto scancodes = [] {
    constexpr std::size_t kCodes = std::tuple_size_v<decltype(WindowKey::codes)>;
    std::array<std::array<SDL_Scancode, kCodes>, kWindowKeys.size()> by_row{};
    for (std::size_t row = 0; row < kWindowKeys.size(); ++row)
      for (std::size_t i = 0; i < kCodes; ++i)
        by_row[row][i] = scancode_of_dom_code(kWindowKeys[row].codes[i]);
    return by_row;
  }();
  // A slot whose name dom_keys.cpp does not know holds SDL_SCANCODE_UNKNOWN too, and an unknown
  // key would match it without this check.
  if (scancode == SDL_SCANCODE_UNKNOWN) return nullptr;
  for (std::size_t row = 0; row < kWindowKeys.size(); ++row)
    for (const SDL_Scancode code : scancodes[row])
      if (code == scancode) return &kWindowKeys[row];
  return nullptr;
}

bool is_modifier(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
         s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

// Ctrl+letter: by the letter the host's layout puts on the key, or by the
// key's place for layouts without Latin letters.
std::optional<std::uint8_t> control_code(SDL_Scancode s, SDL_Keycode keycode) {
  // The code is the letter's place in the alphabet: Ctrl+C gives 3. The layout's letter goes
  // first, so it wins where it differs from the key's place.
  if (keycode >= SDLK_a && keycode <= SDLK_z)
    return static_cast<std::uint8_t>(keycode - SDLK_a + 1);
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<std::uint8_t>(s - SDL_SCANCODE_A + 1);
  return std::nullopt;
}

// The press of a key in the built-in Russian layout, or nothing where that layout has no character
// for it.
std::optional<std::uint8_t> built_in_russian(std::uint8_t scan, std::uint16_t modifiers) {
  const auto lower = russian_character(scan, false);
  if (!lower) return std::nullopt;
  // Code page 866 keeps its Cyrillic letters from 0x80 up. Caps Lock acts on those alone, so
  // digits and signs heed just Shift.
  const bool letter = *lower >= 0x80;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool caps = letter && (modifiers & KMOD_CAPS) != 0;
  // Shift and Caps Lock together cancel out and give the small letter.
  return russian_character(scan, shift != caps);
}

}  // namespace

std::uint8_t pc_scan_code(SDL_Scancode scancode) {
  for (const ScanCode& code : kScanCodes)
    if (code.sdl == scancode) return code.pc;
  return 0;
}

std::optional<KeyPress> press_without_text(SDL_Scancode scancode, std::uint16_t modifiers) {
  const std::uint8_t scan = pc_scan_code(scancode);
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return KeyPress{13, scan};
    case SDL_SCANCODE_BACKSPACE:
      return KeyPress{8, scan};
    case SDL_SCANCODE_ESCAPE:
      return KeyPress{27, scan};
    case SDL_SCANCODE_TAB:
      // Shift+Tab is the PC's back-tab: no character.
      return KeyPress{static_cast<std::uint8_t>((modifiers & KMOD_SHIFT) ? 0 : 9), scan};
    default:
      break;
  }
  // Has to come before the test for keypad digits below, which would turn a typed digit into a
  // cursor key with character 0.
  if (const auto c = keypad_character(scancode, modifiers)) return KeyPress{*c, scan};
  const bool function_key = (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12);
  // SDL numbers Insert, Home, Page Up, Delete, End, Page Down and the four arrows in one run, from
  // INSERT to UP.
  const bool cursor_block = scancode >= SDL_SCANCODE_INSERT && scancode <= SDL_SCANCODE_UP;
  if (function_key || cursor_block || is_keypad_digit(scancode)) return KeyPress{0, scan};
  return std::nullopt;
}

// The order of the checks is the priority: the window's own keys, Ctrl+letter, keys without text,
// the Russian layout, and last the host's text event. Whatever answers a press here sets
// text_answered_, or the text event would deliver it a second time.
KeyTranslator::Action KeyTranslator::key_down(SDL_Scancode scancode, SDL_Keycode keycode,
                                              std::uint16_t modifiers, bool repeat,
                                              std::vector<KeyPress>& out) {
  const std::uint8_t scan = pc_scan_code(scancode);
  // Any text event from before belongs to an earlier key.
  text_answered_ = false;
  text_scan_ = scan;

  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const WindowKey* window_key = window_key_of(scancode);
  // Trapping goes by PC scan code, so keys that share one, such as the left and right Ctrl (29),
  // give way together.
  if (window_key && std::find(trapped_.begin(), trapped_.end(), scan) != trapped_.end())
    window_key = nullptr;
  if (window_key && window_key->chord == WindowChord::kAlone) {
    // Only armed here; key_up carries the action out. A repeat must not arm it again after another
    // key has disarmed it.
    if (!repeat) alone_ = scancode;
    return Action::kNone;
  }
  // Any other key going down makes the held key part of a combination, so its release no longer
  // acts.
  alone_ = SDL_SCANCODE_UNKNOWN;
  if (is_modifier(scancode)) return Action::kNone;

  // A request of the speech channel goes on as its press, repeats too.
  if (window_key && window_key->action == Action::kSpeechRequest) {
    out.push_back({0, scan});
    text_answered_ = true;
    return Action::kNone;
  }
  // Held down, the window's keys act once.
  if (window_key && window_key->chord == WindowChord::kPress)
    return repeat ? Action::kNone : window_key->action;
  // Ctrl with Alt does not count as Ctrl, here or below: on Windows AltGr arrives as the two
  // together, and its character comes as text.
  if (window_key && window_key->chord == WindowChord::kWithCtrl && ctrl && !alt)
    return repeat ? Action::kNone : window_key->action;
  if (window_key && window_key->chord == WindowChord::kWithAlt && alt) {
    // Keeps any text that Alt with this key produces from being typed into the program.
    text_answered_ = true;
    return repeat ? Action::kNone : window_key->action;
  }
  if (ctrl && !alt) {
    if (const auto code = control_code(scancode, keycode)) {
      out.push_back({*code, scan});
      text_answered_ = true;
      return Action::kNone;
    }
  }
  if (const auto press = press_without_text(scancode, modifiers)) {
    out.push_back(*press);
    text_answered_ = true;
    return Action::kNone;
  }
  // A key the Russian layout lacks stays unanswered, and the host's text event supplies its
  // character.
  if (russian_ && !ctrl && !alt) {
    if (const auto c = built_in_russian(scan, modifiers)) {
      out.push_back({*c, scan});
      text_answered_ = true;
    }
  }
  return Action::kNone;
}

KeyTranslator::Action KeyTranslator::key_up(SDL_Scancode scancode) {
  // A key's text comes before any release; text after one is an input
  // method's, which has no key event of its own.
  text_answered_ = false;
  text_scan_ = 0;
  // Releasing some other key leaves an armed key armed.
  if (alone_ == SDL_SCANCODE_UNKNOWN || scancode != alone_) return Action::kNone;
  alone_ = SDL_SCANCODE_UNKNOWN;
  // Never null: alone_ is set only to keys that window_key_of has found, and its table does not
  // change.
  const Action action = window_key_of(scancode)->action;
  // Switched before returning, so a caller told of the change already reads the new layout from
  // russian().
  if (action == Action::kLayoutChanged) russian_ = !russian_;
  return action;
}

void KeyTranslator::text_input(std::string_view utf8, std::vector<KeyPress>& out) {
  // The flag is used up by one event, which is dropped whole.
  if (std::exchange(text_answered_, false)) return;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto c = next_utf8(utf8, pos);
    // Where no character can be read the rest of the text is given up; presses already added stay.
    if (!c) return;
    const auto byte = cp866_byte(*c);
    // Characters the code page lacks and control codes are skipped without using up the key's scan
    // code. Enter, Tab and the like were answered by key_down.
    if (!byte || *byte < 32 || *byte == 127) continue;
    // Only the first character is the key just pressed; the rest of a
    // composed text gets the key that would type it on a PC.
    const std::uint8_t scan = std::exchange(text_scan_, 0);
    out.push_back({*byte, scan != 0 ? scan : scan_code_of(*byte)});
  }
  // Cleared even if no character was taken, so later text without a key of its own does not
  // inherit this one's scan code.
  text_scan_ = 0;
}

}  // namespace console::host
