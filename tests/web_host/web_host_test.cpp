/*
 * Checks the web host's helpers by plain calls, with no browser involved. Browser key names are
 * followed through scan codes to the key presses a program reads, including the translator's
 * layout switch. The launch tests run a companion program inside its caller's process on a
 * headless host, and compare a log of events written by both. The last test turns indexed frames
 * into RGBA bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_core.h"
#include "console/host/headless/headless_host.h"
#include "console/host/web/dom_keys.h"
#include "console/host/web/module_programs.h"
#include "console/host/window/key_translation.h"
#include "console/program.h"

namespace console::host {
namespace {

// Distinct browser keys may share a scan code, as Enter and NumpadEnter do with 28. The codes do
// not run on evenly either: F10 is 68 but F11 is 133. Names without a PC key give 0.
TEST(DomKeys, TheBrowsersKeyNamesGiveThePcScanCodes) {
  struct Case {
    const char* code;
    int pc;
  };
  const Case cases[] = {
      {"Escape", 1},   {"Digit1", 2},        {"Digit0", 11},       {"Backspace", 14},
      {"Tab", 15},     {"KeyQ", 16},         {"BracketRight", 27}, {"Enter", 28},
      {"KeyA", 30},    {"Quote", 40},        {"Backquote", 41},    {"Backslash", 43},
      {"KeyM", 50},    {"Slash", 53},        {"Space", 57},        {"F1", 59},
      {"F10", 68},     {"F11", 133},         {"F12", 134},         {"ArrowUp", 72},
      {"Numpad8", 72}, {"ArrowDown", 80},    {"ArrowLeft", 75},    {"ArrowRight", 77},
      {"Home", 71},    {"End", 79},          {"PageUp", 73},       {"PageDown", 81},
      {"Delete", 83},  {"NumpadEnter", 28},  {"ControlRight", 29}, {"IntlBackslash", 86},
      {"Pause", 0},    {"Unidentified", 0},  {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc_scan_code(scancode_of_dom_code(c.code)), c.pc) << c.code;
}

TEST(DomKeys, KeysWithoutTextArriveAsInTheWindow) {
  // A KeyPress is the character followed by the scan code; the character is 0 for keys that type
  // none.
  const auto press = [](const char* code, std::uint16_t dom_modifiers = 0) {
    return press_without_text(scancode_of_dom_code(code), sdl_modifiers(dom_modifiers));
  };
  EXPECT_EQ(press("F10"), (KeyPress{0, 68}));
  EXPECT_EQ(press("ArrowUp"), (KeyPress{0, 72}));
  EXPECT_EQ(press("Enter"), (KeyPress{13, 28}));
  EXPECT_EQ(press("Backspace"), (KeyPress{8, 14}));
  // With Shift, Tab keeps its scan code 15 but has no character.
  EXPECT_EQ(press("Tab", kDomShift), (KeyPress{0, 15}));
  // The keypad types digits with Num Lock only, as on the PC.
  EXPECT_EQ(press("Numpad8"), (KeyPress{0, 72}));
  EXPECT_EQ(press("Numpad8", kDomNumLock), (KeyPress{'8', 72}));
  // A letter gives no press at all here, rather than one with character 0.
  EXPECT_EQ(press("KeyA"), std::nullopt);
}

TEST(DomKeys, RightCtrlAloneSwitchesTheBuiltInLayout) {
  KeyTranslator translator;
  std::vector<KeyPress> out;
  const auto sdl = [](const char* code) { return scancode_of_dom_code(code); };
  // Nothing is pressed between the down and the up of Ctrl, which is what makes it a layout
  // switch; the change is reported on release.
  translator.key_down(sdl("ControlRight"), SDLK_UNKNOWN, sdl_modifiers(kDomCtrl), false, out);
  EXPECT_EQ(translator.key_up(sdl("ControlRight")), KeyTranslator::Action::kLayoutChanged);
  // The Latin "f" key then types "а" (0xA0 in code page 866), its text ignored.
  translator.key_down(sdl("KeyF"), 'f', 0, false, out);
  translator.text_input("f", out);
  // Compares everything gathered since the start: Ctrl itself added no press, and the text "f"
  // added no second one.
  EXPECT_EQ(out, (std::vector<KeyPress>{{0xA0, 33}}));
}

// A script's keys for a game that runs one of its module's programs.
struct Module {
  // Filled by both the caller and the companion, so its order shows who ran when.
  std::vector<std::string> events;
  std::vector<ModuleProgram> programs;
  static constexpr Companion kCompanions[] = {{"win.exe", "win"}, {"other.exe", "other"}};
  // The entries in programs point to this member, so a Module must stay in place while they are
  // used.
  ProgramDescription child{.name = "win", .end = EndPolicy::cut_music_leave_screen};
};

TEST(LaunchInModule, RunsTheCompanionOnItsOwnConsoleAndDropsItsKeys) {
  Module module;
  // The companion's body needs the host, which is built after it; the pointer is set before
  // anything runs.
  HeadlessHost* running = nullptr;
  module.programs.push_back({"win", &module.child, [&] {
                               // Its own console: the caller's cursor is not its.
                               module.events.push_back(
                                   "child at " + std::to_string(Console::active().screen().cursor_row));
                               // Keys come while it waits for its sound, and
                               // it ends before it reads them.
                               running->wait(std::nullopt);
                             }});
  const ProgramDescription game{.name = "game", .companions = Module::kCompanions};
  HeadlessHost host(parse_script("type xy\n"), 0, ".", SoundLog(),
                    {.shot = {}, .launch = [&](Host& h, std::string_view name,
                                                std::span<const Companion> companions) {
                       launch_in_module(h, module.programs, name, companions);
                     }});
  running = &host;
  const int status = run_on_host(
      host,
      [&] {
        // Row 5 tells the two consoles apart: the companion must see row 1 on its own, and the
        // caller must find row 5 again afterwards.
        console::move_cursor(5, 7);
        // Control comes back here when the companion has ended. The upper-case name still finds
        // the entry "win.exe".
        console::run_program("WIN.EXE");
        // The typed "xy" arrived during the companion's wait, so an empty poll shows that unread
        // keys do not pass to the caller.
        module.events.push_back("after: [" + console::poll_key() + "] at " +
                                std::to_string(Console::active().screen().cursor_row));
      },
      game);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(module.events, (std::vector<std::string>{"child at 1", "after: [] at 5"}));
}

TEST(LaunchInModule, NamesThatAreNoCompanionOfAModuleProgramAreNotFound) {
  Module module;
  const ProgramDescription game{.name = "game", .companions = Module::kCompanions};
  HeadlessHost host({}, 0, ".", SoundLog(), {});
  testing::internal::CaptureStderr();
  // No program is registered in this module, so "other.exe" fails although it is a listed
  // companion. "win" is a program name, not a companion's file name. Each failure prints one line
  // and returns, so the loop goes on.
  for (const char* name : {"lost.exe", "other.exe", "win"})
    launch_in_module(host, module.programs, name, game.companions);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lost.exe: not found\nother.exe: not found\nwin: not found\n");
}

TEST(PageImage, ThePaletteAppliedAndTheTextStateBlack) {
  // Four pixels, row by row. The last, 0x1F, is expected to look like 15, since 0x1F & 0x0F = 15.
  const std::vector<std::uint8_t> pixels = {0, 1, 15, 0x1F};
  Frame frame{.width = 2, .height = 2, .pixels = pixels, .palette = {}};
  frame.palette[1] = 0x01;   // blue
  frame.palette[15] = 0x3F;  // white
  Rgba image;
  to_rgba(frame, image);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.bytes, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0xAA, 255, 255, 255, 255,
                                                    255, 255, 255, 255, 255}));
  // The same image is used again, so it must grow from 2 x 2 to the full page. A frame without
  // pixels gives opaque black: pixel 1000 has 0 in its first byte and 255 in its fourth, the
  // alpha.
  to_rgba(Frame{}, image);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 350);
  EXPECT_EQ(image.bytes.size(), 640u * 350 * 4);
  EXPECT_EQ(image.bytes[4 * 1000 + 3], 255);
  EXPECT_EQ(image.bytes[4 * 1000], 0);
}

}  // namespace
}  // namespace console::host
