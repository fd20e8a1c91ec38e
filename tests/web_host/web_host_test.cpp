/*
 * Checks two pieces the web build relies on: launch_in_module, which runs a companion program from
 * a table in the same module, and to_rgba, which turns a frame into RGBA bytes. The launch tests
 * use a headless host in place of a page, with scripted keys and a launch hook that forwards to
 * launch_in_module. What the programs see is gathered in Module's events and compared at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_core.h"
#include "console/host/headless/headless_host.h"
#include "console/host/kit/shown_frame.h"
#include "console/program.h"
#include "web/module_programs.h"

namespace console::host {
namespace {

// A script's keys for a game that runs one of its module's programs.
struct Module {
  std::vector<std::string> events;
  std::vector<ModuleProgram> programs;
  // The tests give "win" a program and leave "other" without one, so both outcomes of a listed
  // companion can be tried.
  static constexpr Companion kCompanions[] = {{"win.exe", "win"}, {"other.exe", "other"}};
  ProgramDescription child{.name = "win", .end = EndPolicy::cut_music_leave_screen};
};

TEST(LaunchInModule, RunsTheCompanionOnItsOwnConsoleAndDropsItsKeys) {
  Module module;
  // The child's lambda needs the host, which is built only after the program table; the pointer is
  // filled in before run_on_host starts anything.
  HeadlessHost* running = nullptr;
  module.programs.push_back({"win", &module.child, [&] {
                               // Its own console: the caller's cursor is not its.
                               module.events.push_back(
                                   "child at " +
                                   std::to_string(Console::active().screen().cursor_row));
                               // Keys come while it waits for its sound, and
                               // it ends before it reads them.
                               running->wait(std::nullopt);
                             }});
  const ProgramDescription game{.name = "game", .companions = Module::kCompanions};
  HeadlessHost host(
      parse_script("type xy\n"), 0, ".", SoundLog(),
      {.shot = {},
       .launch = [&](Host& h, std::string_view name, std::span<const Companion> companions) {
         launch_in_module(h, module.programs, name, companions);
       }});
  running = &host;
  const int status = run_on_host(
      host,
      [&] {
        console::move_cursor(5, 7);
        // The upper-case name still finds the companion listed as "win.exe".
        console::run_program("WIN.EXE");
        // The empty brackets show that the scripted x and y did not reach the caller after the
        // child ended. Row 5 is where move_cursor put the caller's cursor, untouched by the child,
        // which saw row 1 on its own console.
        module.events.push_back("after: [" + console::poll_key() + "] at " +
                                std::to_string(Console::active().screen().cursor_row));
      },
      game);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(module.events, (std::vector<std::string>{"child at 1", "after: [] at 5"}));
}

// Each name fails differently: "lost.exe" is not a companion, "other.exe" is one but has no
// program in the table, and "win" is a program's name rather than a companion's file name.
TEST(LaunchInModule, NamesThatAreNoCompanionOfAModuleProgramAreNotFound) {
  Module module;
  const ProgramDescription game{.name = "game", .companions = Module::kCompanions};
  HeadlessHost host({}, 0, ".", SoundLog(), {});
  testing::internal::CaptureStderr();
  for (const char* name : {"lost.exe", "other.exe", "win"})
    launch_in_module(host, module.programs, name, game.companions);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lost.exe: not found\nother.exe: not found\nwin: not found\n");
}

TEST(PageImage, ThePaletteAppliedAndTheTextStateBlack) {
  // The last pixel, 0x1F, comes out white like pixel 15: only its low four bits pick the palette
  // entry, 0x1F & 0x0F = 15.
  const std::vector<std::uint8_t> pixels = {0, 1, 15, 0x1F};
  Frame frame{.width = 2, .height = 2, .pixels = pixels, .palette = {}, .text = {}};
  frame.palette[1] = 0x01;   // blue
  frame.palette[15] = 0x3F;  // white
  Rgba image;
  to_rgba(frame, image);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.bytes, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0xAA, 255, 255, 255, 255,
                                                    255, 255, 255, 255, 255}));
  // The same image is used again, so this also shows that it is resized from 2 x 2. A frame
  // without pixels gives an opaque black 640 x 350 picture; the checks below look at pixel 1000's
  // alpha and red bytes.
  to_rgba(Frame{}, image);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 350);
  EXPECT_EQ(image.bytes.size(), 640u * 350 * 4);
  EXPECT_EQ(image.bytes[4 * 1000 + 3], 255);
  EXPECT_EQ(image.bytes[4 * 1000], 0);
}

}  // namespace
}  // namespace console::host
