/*
 * Checks how SDL key presses, releases and typed text become the program's keys (a character with
 * a scan code) and the window's own actions. Most cases write a window's events as a list, which
 * replay() feeds in order to one new translator; the tests then compare the keys, the actions and
 * the final layout it collected. Order matters throughout: typed text takes its scan code from the
 * key press before it, and a right Ctrl changes the layout on its release, provided no other key
 * came between.
 */
#include "console/host/keys/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/cp866.h"
#include "support/cp866_text.h"

namespace console::host {
namespace {

using namespace console::literals;
using Action = KeyTranslator::Action;

// The byte of one character given in UTF-8.
std::uint8_t byte_of(std::string_view one_character) {
  // at() throws when the conversion gives nothing, so a mistyped character fails the test instead
  // of yielding a stray byte.
  return static_cast<std::uint8_t>(kravit_test::cp866(one_character).at(0));
}

// Keys that share a code are listed separately on purpose: Up and keypad 8 both give 72, Return
// and keypad Enter both 28. Print Screen stands for a key without a code, which gives 0.
TEST(PcScanCode, MainBlockCursorBlockAndKeypad) {
  struct Case {
    SDL_Scancode sdl;
    int pc;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_Q, 16},          {SDL_SCANCODE_P, 25},      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_A, 30},          {SDL_SCANCODE_L, 38},      {SDL_SCANCODE_GRAVE, 41},
      {SDL_SCANCODE_Z, 44},          {SDL_SCANCODE_M, 50},      {SDL_SCANCODE_SLASH, 53},
      {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_F11, 87},        {SDL_SCANCODE_F12, 88},    {SDL_SCANCODE_UP, 72},
      {SDL_SCANCODE_KP_8, 72},       {SDL_SCANCODE_LEFT, 75},   {SDL_SCANCODE_KP_4, 75},
      {SDL_SCANCODE_DOWN, 80},       {SDL_SCANCODE_KP_2, 80},   {SDL_SCANCODE_RIGHT, 77},
      {SDL_SCANCODE_HOME, 71},       {SDL_SCANCODE_END, 79},    {SDL_SCANCODE_PAGEUP, 73},
      {SDL_SCANCODE_PAGEDOWN, 81},   {SDL_SCANCODE_INSERT, 82}, {SDL_SCANCODE_DELETE, 83},
      {SDL_SCANCODE_KP_ENTER, 28},   {SDL_SCANCODE_KP_0, 82},   {SDL_SCANCODE_KP_PERIOD, 83},
      {SDL_SCANCODE_PRINTSCREEN, 0},
  };
  for (const Case& c : cases) {
    // The scancode is cast to print as a number, since the row has no name of its own to show on
    // failure.
    EXPECT_EQ(pc_scan_code(c.sdl), c.pc) << "SDL scancode " << static_cast<int>(c.sdl);
  }
}

// The events of one window as SDL reports them, in order.
struct Down {
  // The one field without a default. Cases that give nothing else, such as Return yielding {13,
  // 28}, show that the scancode alone is enough for that key.
  SDL_Scancode scancode;
  SDL_Keycode keycode = SDLK_UNKNOWN;
  // The modifier state travels with each event and replay() does not carry it over, so a case that
  // presses Shift must repeat KMOD_LSHIFT on the letter that follows.
  std::uint16_t modifiers = KMOD_NONE;
  bool repeat = false;
};
struct Up {
  SDL_Scancode scancode;
};
struct Text {
  // May hold several characters: "ая" in one event must give two keys.
  std::string utf8;
};
using Event = std::variant<Down, Up, Text>;

struct Replay {
  std::vector<KeyPress> keys;
  std::vector<Action> actions;  // those other than kNone
  // The layout after the last event, not whether it was ever switched on.
  bool russian = false;
};

// Each call builds its own translator, so a layout switched on in one case cannot leak into the
// next. Keys from presses and from text go into the same list, which keeps their relative order
// and exposes a character delivered twice.
Replay replay(const std::vector<Event>& events) {
  KeyTranslator translator;
  Replay r;
  for (const Event& e : events) {
    Action a = Action::kNone;
    // The last branch can use std::get without a check, because only Text is left once Down and Up
    // are ruled out. Text leaves the action at kNone.
    if (const auto* d = std::get_if<Down>(&e))
      a = translator.key_down(d->scancode, d->keycode, d->modifiers, d->repeat, r.keys);
    else if (const auto* u = std::get_if<Up>(&e))
      a = translator.key_up(u->scancode);
    else
      translator.text_input(std::get<Text>(e).utf8, r.keys);
    // With kNone dropped, an empty list means that no event asked anything of the window.
    if (a != Action::kNone) r.actions.push_back(a);
  }
  r.russian = translator.russian();
  return r;
}

// A right Ctrl pressed and released alone.
const std::vector<Event> kRussianOn = {Down{SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL},
                                       Up{SDL_SCANCODE_RCTRL}};

// The left list is taken by value, so kRussianOn itself stays unchanged. Chains work from the
// left: kRussianOn + kRussianOn puts four events, two full taps, before whatever is added next.
// The right side has to be spelled std::vector<Event>{...}, as a bare braced list cannot be an
// operand.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyTranslator, KeysAsThePcDeliveredThem) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    // Each key is {character, scan code}, with character 0 for keys that have none: F1 is {0, 59}.
    // Keypad 8 is {'8', 72} under Num Lock and {0, 72} without it.
    std::vector<KeyPress> expected;
  };
  const std::uint8_t yi = byte_of("й"), big_yi = byte_of("Й");
  // Ctrl with a letter gives the letter's place in the alphabet: A is 1, C is 3, Z is 26. In the
  // built-in Russian layout Shift and Caps Lock cancel out on letters, so Q with both gives the
  // small й again.
  const Case cases[] = {
      {"host letter", {Down{SDL_SCANCODE_Q, SDLK_q}, Text{"q"}}, {{'q', 16}}},
      {"host capital",
       {Down{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT},
        Down{SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT}, Text{"Q"}},
       {{'Q', 16}}},
      {"host Russian layout", {Down{SDL_SCANCODE_Q}, Text{"й"}}, {{yi, 16}}},
      {"host AltGr character on its key",
       {Down{SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT}, Down{SDL_SCANCODE_Q, SDLK_q, KMOD_RALT},
        Text{"@"}},
       {{'@', 16}}},
      {"character code page 866 lacks", {Down{SDL_SCANCODE_E, SDLK_e}, Text{"€"}}, {}},
      {"space", {Down{SDL_SCANCODE_SPACE, SDLK_SPACE}, Text{" "}}, {{' ', 57}}},
      {"held key repeats",
       {Down{SDL_SCANCODE_Q, SDLK_q}, Text{"q"}, Down{SDL_SCANCODE_Q, SDLK_q, 0, true}, Text{"q"}},
       {{'q', 16}, {'q', 16}}},
      {"Enter, both",
       {Down{SDL_SCANCODE_RETURN}, Down{SDL_SCANCODE_KP_ENTER}},
       {{13, 28}, {13, 28}}},
      {"Backspace, Esc, Tab",
       {Down{SDL_SCANCODE_BACKSPACE}, Down{SDL_SCANCODE_ESCAPE}, Down{SDL_SCANCODE_TAB}},
       {{8, 14}, {27, 1}, {9, 15}}},
      {"function keys, F9, F11 and F12 plain the program's too",
       {Down{SDL_SCANCODE_F1}, Down{SDL_SCANCODE_F9}, Down{SDL_SCANCODE_F10},
        Down{SDL_SCANCODE_F11}, Down{SDL_SCANCODE_F12}},
       {{0, 59},
        {0, 67},
        {0, 68},
        {0, pc_scan_code(SDL_SCANCODE_F11)},
        {0, pc_scan_code(SDL_SCANCODE_F12)}}},
      {"the window's keys reach no program",
       {Down{SDL_SCANCODE_PRINTSCREEN}, Down{SDL_SCANCODE_PAUSE},
        Down{SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL}, Down{SDL_SCANCODE_F11, SDLK_F11, KMOD_RCTRL},
        Down{SDL_SCANCODE_F9, SDLK_F9, KMOD_LCTRL},
        Down{SDL_SCANCODE_F11, SDLK_F11, KMOD_LCTRL | KMOD_LSHIFT},
        Down{SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LSHIFT},
        Down{SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL}},
       {}},
      {"arrows of the cursor block",
       {Down{SDL_SCANCODE_UP}, Down{SDL_SCANCODE_DOWN}, Down{SDL_SCANCODE_LEFT},
        Down{SDL_SCANCODE_RIGHT}},
       {{0, 72}, {0, 80}, {0, 75}, {0, 77}}},
      {"keypad arrows without Num Lock",
       {Down{SDL_SCANCODE_KP_8}, Down{SDL_SCANCODE_KP_2}, Down{SDL_SCANCODE_KP_4},
        Down{SDL_SCANCODE_KP_PERIOD}},
       {{0, 72}, {0, 80}, {0, 75}, {0, 83}}},
      {"keypad digit with Num Lock, its text not doubled",
       {Down{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM}, Text{"8"}},
       {{'8', 72}}},
      {"Shift turns a Num Lock digit back into an arrow",
       {Down{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT}},
       {{0, 72}}},
      {"keypad operators", {Down{SDL_SCANCODE_KP_MINUS}, Text{"-"}}, {{'-', 74}}},
      {"Ctrl+letter",
       {Down{SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL}, Down{SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL}},
       {{1, 30}, {26, 44}}},
      {"Ctrl+letter by the key's place on a layout without Latin letters",
       {Down{SDL_SCANCODE_C, 0x0441, KMOD_LCTRL}},
       {{3, 46}}},
      {"text after a release belongs to an input method",
       {Down{SDL_SCANCODE_F1}, Up{SDL_SCANCODE_F1}, Text{"x"}},
       {{0, 59}, {'x', 45}}},
      {"text with no key of its own", {Text{"ая"}}, {{byte_of("а"), 33}, {byte_of("я"), 44}}},
      {"modifiers alone deliver nothing",
       {Down{SDL_SCANCODE_LSHIFT}, Down{SDL_SCANCODE_LCTRL}, Down{SDL_SCANCODE_CAPSLOCK}},
       {}},
      {"built-in Russian layout",
       kRussianOn + std::vector<Event>{Down{SDL_SCANCODE_Q, SDLK_q}, Text{"q"}},
       {{yi, 16}}},
      {"built-in Russian with Shift, Caps Lock, and both",
       kRussianOn + std::vector<Event>{Down{SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT}, Text{"Q"},
                                       Down{SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS}, Text{"Q"},
                                       Down{SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS | KMOD_LSHIFT},
                                       Text{"q"}},
       {{big_yi, 16}, {big_yi, 16}, {yi, 16}}},
      {"built-in Russian punctuation ignores Caps Lock",
       kRussianOn + std::vector<Event>{Down{SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_CAPS}, Text{"/"},
                                       Down{SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT},
                                       Text{"?"}},
       {{'.', 53}, {',', 53}}},
      {"built-in Russian leaves digits, space and Ctrl codes alone",
       kRussianOn + std::vector<Event>{Down{SDL_SCANCODE_1, SDLK_1}, Text{"1"},
                                       Down{SDL_SCANCODE_SPACE, SDLK_SPACE}, Text{" "},
                                       Down{SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL}},
       {{'1', 2}, {' ', 57}, {3, 46}}},
      {"built-in Russian off again",
       kRussianOn + kRussianOn + std::vector<Event>{Down{SDL_SCANCODE_Q, SDLK_q}, Text{"q"}},
       {{'q', 16}}},
      {"right Ctrl used as Ctrl does not switch",
       {Down{SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL}, Down{SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL},
        Up{SDL_SCANCODE_C}, Up{SDL_SCANCODE_RCTRL}, Down{SDL_SCANCODE_Q, SDLK_q}, Text{"q"}},
       {{3, 46}, {'q', 16}}},
      {"Alt+Enter is the window's, not the program's",
       {Down{SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT},
        Down{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole list is compared, so an extra key fails as surely as a missing one. Actions are
    // not looked at here; WindowActions checks them.
    EXPECT_EQ(replay(c.events).keys, c.expected);
  }
}

// Actions are expected in the order of their events. In the long sequence below, nine events give
// five actions: the four repeats add nothing, and kScreenshot appears twice because Print Screen
// and Ctrl+F11 both ask for it.
TEST(KeyTranslator, WindowActions) {
  EXPECT_EQ(replay({Down{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}}).actions,
            std::vector<Action>{Action::kToggleFullScreen});
  // The fourth field marks the press as an auto-repeat, the only difference from the case above.
  EXPECT_EQ(replay({Down{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true}}).actions,
            std::vector<Action>{});  // a held Alt+Enter does not flicker

  // Print Screen, Ctrl+F11, Pause, Ctrl+F12 and Ctrl+F9 act once however
  // long they are held.
  EXPECT_EQ(
      replay({Down{SDL_SCANCODE_PRINTSCREEN}, Down{SDL_SCANCODE_PRINTSCREEN, 0, 0, true},
              Down{SDL_SCANCODE_F11, 0, KMOD_LCTRL}, Down{SDL_SCANCODE_F11, 0, KMOD_LCTRL, true},
              Down{SDL_SCANCODE_PAUSE}, Down{SDL_SCANCODE_PAUSE, 0, 0, true},
              Down{SDL_SCANCODE_F12, 0, KMOD_LCTRL}, Down{SDL_SCANCODE_F12, 0, KMOD_LCTRL, true},
              Down{SDL_SCANCODE_F9, 0, KMOD_LCTRL}})
          .actions,
      (std::vector<Action>{Action::kScreenshot, Action::kScreenshot, Action::kToggleMute,
                           Action::kCycleScaling, Action::kToggleSpeech}));
  // Alt+Ctrl+F12 is no chord of the window's.
  EXPECT_EQ(replay({Down{SDL_SCANCODE_F12, 0, KMOD_LCTRL | KMOD_LALT}}).actions,
            std::vector<Action>{});

  const Replay on = replay(kRussianOn);
  EXPECT_TRUE(on.russian);
  // Exactly one action for the press and release together.
  EXPECT_EQ(on.actions, std::vector<Action>{Action::kLayoutChanged});
  EXPECT_FALSE(replay(kRussianOn + kRussianOn).russian);
  // Auto-repeat of a held right Ctrl still switches once.
  EXPECT_TRUE(replay({Down{SDL_SCANCODE_RCTRL}, Down{SDL_SCANCODE_RCTRL, 0, KMOD_RCTRL, true},
                      Up{SDL_SCANCODE_RCTRL}})
                  .russian);
}

// Drives the translator directly, because the event list has no entry for losing the focus.
TEST(KeyTranslator, ReleaseMissedWhileAwayDoesNotSwitch) {
  KeyTranslator translator;
  std::vector<KeyPress> keys;
  translator.key_down(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, false, keys);
  // Must stand between the press and the release. Without it these two calls are the lone tap of
  // kRussianOn, which returns kLayoutChanged and turns Russian on.
  translator.focus_lost();
  EXPECT_EQ(translator.key_up(SDL_SCANCODE_RCTRL), Action::kNone);
  EXPECT_FALSE(translator.russian());
}

}  // namespace
}  // namespace console::host
