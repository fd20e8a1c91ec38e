// The browser's key names through the window's key translation.
#include "console/host/keys/dom_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/host/keys/key_translation.h"
#include "console/host/kit/window_keys.h"

namespace console::host {
namespace {

TEST(DomKeys, TheBrowsersKeyNamesGiveThePcScanCodes) {
  struct Case {
    const char* code;
    int pc;
  };
  const Case cases[] = {
      {"Escape", 1},
      {"Digit1", 2},
      {"Digit0", 11},
      {"Backspace", 14},
      {"Tab", 15},
      {"KeyQ", 16},
      {"BracketRight", 27},
      {"Enter", 28},
      {"KeyA", 30},
      {"Quote", 40},
      {"Backquote", 41},
      {"Backslash", 43},
      {"KeyM", 50},
      {"Slash", 53},
      {"Space", 57},
      {"F1", 59},
      {"F10", 68},
      {"F11", 87},
      {"F12", 88},
      {"ArrowUp", 72},
      {"Numpad8", 72},
      {"ArrowDown", 80},
      {"ArrowLeft", 75},
      {"ArrowRight", 77},
      {"Home", 71},
      {"End", 79},
      {"PageUp", 73},
      {"PageDown", 81},
      {"Delete", 83},
      {"NumpadEnter", 28},
      {"ControlRight", 29},
      {"IntlBackslash", 86},
      {"Pause", 0},
      {"Unidentified", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pc_scan_code(scancode_of_dom_code(c.code)), c.pc) << c.code;
}

TEST(DomKeys, KeysWithoutTextArriveAsInTheWindow) {
  const auto press = [](const char* code, std::uint16_t dom_modifiers = 0) {
    return press_without_text(scancode_of_dom_code(code), sdl_modifiers(dom_modifiers));
  };
  EXPECT_EQ(press("F10"), (KeyPress{0, 68}));
  EXPECT_EQ(press("ArrowUp"), (KeyPress{0, 72}));
  EXPECT_EQ(press("Enter"), (KeyPress{13, 28}));
  EXPECT_EQ(press("Backspace"), (KeyPress{8, 14}));
  EXPECT_EQ(press("Tab", kDomShift), (KeyPress{0, 15}));
  // The keypad types digits with Num Lock only, as on the PC.
  EXPECT_EQ(press("Numpad8"), (KeyPress{0, 72}));
  EXPECT_EQ(press("Numpad8", kDomNumLock), (KeyPress{'8', 72}));
  EXPECT_EQ(press("KeyA"), std::nullopt);
}

TEST(DomKeys, RightCtrlAloneSwitchesTheBuiltInLayout) {
  KeyTranslator translator;
  std::vector<KeyPress> out;
  const auto sdl = [](const char* code) { return scancode_of_dom_code(code); };
  translator.key_down(sdl("ControlRight"), SDLK_UNKNOWN, sdl_modifiers(kDomCtrl), false, out);
  EXPECT_EQ(translator.key_up(sdl("ControlRight")), KeyTranslator::Action::kLayoutChanged);
  // The Latin "f" key then types "а" (0xA0 in code page 866), its text ignored.
  translator.key_down(sdl("KeyF"), 'f', 0, false, out);
  translator.text_input("f", out);
  EXPECT_EQ(out, (std::vector<KeyPress>{{0xA0, 33}}));
}

// Each of the window's keys, by its row alone: it does what its row says,
// once however long it is held, and the program sees none of it. A request
// of the speech channel goes on as its press, held or not, to the console,
// which answers it while speech is on. A chord's key pressed alone is the
// program's; and a key the program has trapped gives way, its presses the
// program's, whatever is held with it.
TEST(WindowKeys, EachActsByItsRowAndNeverReachesTheProgram) {
  for (const WindowKey& key : kWindowKeys) {
    for (const std::string_view code : key.codes) {
      if (code.empty()) continue;
      const SDL_Scancode scancode = scancode_of_dom_code(code);
      ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << code;
      const std::uint16_t modifiers = key.chord == WindowChord::kWithAlt    ? KMOD_LALT
                                      : key.chord == WindowChord::kWithCtrl ? KMOD_LCTRL
                                                                            : KMOD_NONE;
      const std::uint8_t scan = pc_scan_code(scancode);
      if (key.chord == WindowChord::kWithCtrl) {
        KeyTranslator translator;
        std::vector<KeyPress> out;
        EXPECT_EQ(translator.key_down(scancode, SDLK_UNKNOWN, KMOD_NONE, false, out),
                  KeyTranslator::Action::kNone)
            << code;
        EXPECT_EQ(out, (std::vector<KeyPress>{{0, scan}})) << code;
      }
      if (scan != 0 && key.chord != WindowChord::kAlone) {
        KeyTranslator translator;
        const std::uint8_t trapped[] = {scan};
        translator.set_trapped(trapped);
        std::vector<KeyPress> out;
        EXPECT_EQ(translator.key_down(scancode, SDLK_UNKNOWN, modifiers, false, out),
                  KeyTranslator::Action::kNone)
            << code << " trapped";
        translator.text_input(code == "Enter" || code == "NumpadEnter" ? "\r" : "", out);
        EXPECT_EQ(translator.key_up(scancode), KeyTranslator::Action::kNone) << code;
        ASSERT_EQ(out.size(), 1u) << code << " trapped";
        EXPECT_EQ(out[0].scan, scan) << code << " trapped";
      }
      KeyTranslator translator;
      std::vector<KeyPress> out;
      std::vector<KeyTranslator::Action> actions;
      for (const bool repeat : {false, true}) {
        actions.push_back(translator.key_down(scancode, SDLK_UNKNOWN, modifiers, repeat, out));
        translator.text_input(code == "Enter" || code == "NumpadEnter" ? "\r" : "", out);
      }
      actions.push_back(translator.key_up(scancode));
      std::erase(actions, KeyTranslator::Action::kNone);
      if (key.action == WindowAction::kSpeechRequest) {
        EXPECT_EQ(actions, std::vector<KeyTranslator::Action>{}) << code;
        const KeyPress press{0, pc_scan_code(scancode)};
        EXPECT_EQ(out, (std::vector<KeyPress>{press, press})) << code;
        continue;
      }
      EXPECT_EQ(actions, std::vector<KeyTranslator::Action>{key.action}) << code;
      EXPECT_EQ(out, std::vector<KeyPress>{}) << code;
    }
  }
}

}  // namespace
}  // namespace console::host
