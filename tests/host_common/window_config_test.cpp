/*
 * Checks the text form of the window settings in both directions: settings are formatted and
 * parsed back, and hand-written texts are parsed and compared with the settings or problem
 * expected. A parse gives a reading whose problem is empty on success. On a fault it must carry
 * the exact message and a config with nothing set. All of it works on strings in memory, so the
 * cases share no state.
 */
#include "console/host/window_config.h"

#include <gtest/gtest.h>

#include <string>

namespace console::host {
namespace {

TEST(WindowConfig, ReadsWhatItWrites) {
  // Width and height are both set or both unset in each entry, since the parser refuses one
  // without the other. 16384 and 1 are the ends of the accepted range.
  const WindowConfig configs[] = {
      {1280, 960, false, Scaling::sharp},
      {320, 240, true, Scaling::pixel_perfect},
      {16384, 1, false, Scaling::smooth},
      {},
      {std::nullopt, std::nullopt, true, std::nullopt},
      {1280, 960, false, Scaling::crt, true},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const WindowConfig& config : configs) {
    const std::string text = format_window_config(config);
    SCOPED_TRACE(text);
    const WindowConfigReading reading = parse_window_config(text);
    EXPECT_EQ(reading.problem, "");
    EXPECT_EQ(reading.config, config);
  }
  // An unset speech writes no line at all, while false writes "speech=no", so "never chosen"
  // survives a round trip as something other than "off".
  EXPECT_EQ(format_window_config({1280, 960, false, Scaling::pixel_perfect}),
            "width=1280\nheight=960\nfullscreen=no\nscaling=pixel-perfect\n");
  EXPECT_EQ(format_window_config({1280, 960, false, Scaling::pixel_perfect, false}),
            "width=1280\nheight=960\nfullscreen=no\nscaling=pixel-perfect\nspeech=no\n");
}

TEST(WindowConfig, TakesAFileEditedByHand) {
  const WindowConfigReading reading = parse_window_config(
      "# my window\r\n\r\n  width = 800 \r\n\tspeech= yes\r\nheight=600\r\nscaling=smooth\r\n"
      "fullscreen=yes");
  EXPECT_EQ(reading.problem, "");
  EXPECT_EQ(reading.config, (WindowConfig{800, 600, true, Scaling::smooth, true}));
  EXPECT_EQ(parse_window_config("").config, WindowConfig{});
}

// The whole file is passed over at its first fault, which the warning names.
TEST(WindowConfig, ADamagedFileGivesNothingAndSaysWhy) {
  struct Case {
    std::string text;
    std::string problem;
  };
  // A missing width or height has no line number, as it concerns the whole text. The strings with
  // NUL bytes are given their length (16 and 9), or they would end at the first NUL. The last text
  // has 11 + 5000 bytes, so its size is reported rather than its lone width.
  const Case cases[] = {
      {"width=1280\nheight=960\ncolour=blue\n", "line 3: unknown key \"colour\""},
      {"width=wide\nheight=960\n", "line 1: width must be a whole number from 1 to 16384"},
      {"width=0\nheight=960\n", "line 1: width must be a whole number from 1 to 16384"},
      {"width=-640\nheight=480\n", "line 1: width must be a whole number from 1 to 16384"},
      {"width=16385\nheight=480\n", "line 1: width must be a whole number from 1 to 16384"},
      {"width=99999999999999999999\nheight=480\n",
       "line 1: width must be a whole number from 1 to 16384"},
      {"width=640px\nheight=480\n", "line 1: width must be a whole number from 1 to 16384"},
      {"width=\nheight=480\n", "line 1: width must be a whole number from 1 to 16384"},
      {"width=640\n", "a width without a height"},
      {"height=480\n", "a height without a width"},
      {"width=640\nwidth=800\nheight=480\n", "line 2: width is given twice"},
      {"fullscreen=true\n", "line 1: fullscreen must be yes or no"},
      {"scaling=blurry\n", "line 1: scaling must be sharp, pixel-perfect, smooth or crt"},
      {"scaling=smooth\nscaling=sharp\n", "line 2: scaling is given twice"},
      {"speech=on\n", "line 1: speech must be yes or no"},
      {"speech=\n", "line 1: speech must be yes or no"},
      {"speech=no\nspeech=yes\n", "line 2: speech is given twice"},
      {"width 1280\n", "line 1: not key=value"},
      {"=1280\n", "line 1: not a setting"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "line 1: not key=value"},
      {std::string("wid\0th=1\n", 9), "line 1: not a setting"},
      {"\xd1\x88\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbd\xd0\xb0=1280\n", "line 1: not a setting"},
      {"width=1280\n" + std::string(5000, '#'), "longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const WindowConfigReading reading = parse_window_config(c.text);
    EXPECT_EQ(reading.problem, c.problem);
    EXPECT_EQ(reading.config, WindowConfig{});
  }
}

}  // namespace
}  // namespace console::host
