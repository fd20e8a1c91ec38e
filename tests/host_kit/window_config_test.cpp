/*
 * Holds the settings file of the window to its format from both sides, writing and reading.
 * Settings are formatted to key=value lines and parsed back, then hand-written and damaged texts
 * are parsed alone. A reading carries two results, the settings kept and a list of problems, and
 * the tests compare both, since a bad line must be reported without losing the good ones. A
 * setting not given stays unset, which differs from a setting given as no.
 */
#include "console/host/kit/window_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console::host {
namespace {

TEST(WindowConfig, ReadsWhatItWrites) {
  // Fields left out at the end of a row stay unset and must come back unset. The third row takes
  // both ends of the allowed range, 16384 and 1.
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
    EXPECT_TRUE(reading.problems.empty());
    EXPECT_EQ(reading.config, config);
  }
  // The round trip alone would still pass if writer and reader changed a key together, so the
  // exact text, its order and its last newline are pinned here.
  EXPECT_EQ(format_window_config({1280, 960, false, Scaling::pixel_perfect}),
            "width=1280\nheight=960\nfullscreen=no\nscaling=pixel-perfect\n");
  // The speech line appears only when speech is set: the same settings without it, above, end at
  // scaling.
  EXPECT_EQ(format_window_config({1280, 960, false, Scaling::pixel_perfect, false}),
            "width=1280\nheight=960\nfullscreen=no\nscaling=pixel-perfect\nspeech=no\n");
}

TEST(WindowConfig, TakesAFileEditedByHand) {
  // Mixes what an editor may leave: a comment, an empty line, CRLF ends, blanks and a tab around
  // keys and values, keys out of order and no newline at the end.
  const WindowConfigReading reading = parse_window_config(
      "# my window\r\n\r\n  width = 800 \r\n\tspeech= yes\r\nheight=600\r\nscaling=smooth\r\n"
      "fullscreen=yes");
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_EQ(reading.config, (WindowConfig{800, 600, true, Scaling::smooth, true}));
  EXPECT_EQ(parse_window_config("").config, WindowConfig{});
}

// A line not understood costs that line alone, which the problem names;
// the other lines' settings are kept.
TEST(WindowConfig, ADamagedLineIsPassedOverAndNamed) {
  struct Case {
    std::string text;
    std::string problem;
    // Compared whole, so a setting wrongly taken from the damaged line fails as surely as a good
    // one lost.
    WindowConfig kept;
  };
  const std::nullopt_t none = std::nullopt;
  // Width and height stand or fall together: with width=0 refused, height=960 has no partner and
  // is dropped too. A refused value does not count as given, so scaling=smooth is taken after
  // scaling=blurry. Texts holding zero bytes state their length, as a plain literal would end at
  // the first zero.
  const Case cases[] = {
      {"width=1280\nheight=960\ncolour=blue\n",
       "line 3: unknown key \"colour\"",
       {1280, 960, none, none}},
      {"width=1280\nheight=960\nscaling=Crt\nspeech=yes\n",
       "line 3: scaling must be sharp, pixel-perfect, smooth or crt",
       {1280, 960, none, none, true}},
      {"width=wide\nheight=960\nfullscreen=yes\n",
       "line 1: width must be a whole number from 1 to 16384",
       {none, none, true, none}},
      {"width=0\nheight=960\n", "line 1: width must be a whole number from 1 to 16384", {}},
      {"width=-640\nheight=480\n", "line 1: width must be a whole number from 1 to 16384", {}},
      {"width=16385\nheight=480\n", "line 1: width must be a whole number from 1 to 16384", {}},
      {"width=99999999999999999999\nheight=480\n",
       "line 1: width must be a whole number from 1 to 16384",
       {}},
      {"width=640px\nheight=480\n", "line 1: width must be a whole number from 1 to 16384", {}},
      {"width=\nheight=480\n", "line 1: width must be a whole number from 1 to 16384", {}},
      {"width=640\nscaling=smooth\n",
       "a width without a height",
       {none, none, none, Scaling::smooth}},
      {"height=480\n", "a height without a width", {}},
      // The first of two is the one taken.
      {"width=640\nwidth=800\nheight=480\n",
       "line 2: width is given twice",
       {640, 480, none, none}},
      {"fullscreen=true\nspeech=no\n",
       "line 1: fullscreen must be yes or no",
       {none, none, none, none, false}},
      {"scaling=blurry\nscaling=smooth\n",
       "line 1: scaling must be sharp, pixel-perfect, smooth or crt",
       {none, none, none, Scaling::smooth}},
      {"scaling=smooth\nscaling=sharp\n",
       "line 2: scaling is given twice",
       {none, none, none, Scaling::smooth}},
      {"speech=on\n", "line 1: speech must be yes or no", {}},
      {"speech=\n", "line 1: speech must be yes or no", {}},
      {"speech=no\nspeech=yes\n", "line 2: speech is given twice", {none, none, none, none, false}},
      {"width 1280\nfullscreen=no\n", "line 1: not key=value", {none, none, false, none}},
      {"=1280\n", "line 1: not a setting", {}},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "line 1: not key=value", {}},
      {std::string("wid\0th=1\n", 9), "line 1: not a setting", {}},
      {"\xd1\x88\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbd\xd0\xb0=1280\n", "line 1: not a setting", {}},
      // Too long to be one of ours: nothing of it is taken.
      {"width=1280\nheight=960\n" + std::string(5000, '#'), "longer than 4096 bytes", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const WindowConfigReading reading = parse_window_config(c.text);
    // Stops the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(reading.problems.empty());
    // Only the first problem is compared; a refused width also leaves a height without a width,
    // reported after it.
    EXPECT_EQ(reading.problems.front(), c.problem);
    EXPECT_EQ(reading.config, c.kept);
  }
}

// Every line not understood is named, in the order of the file.
TEST(WindowConfig, EachDamagedLineIsNamed) {
  const WindowConfigReading reading =
      parse_window_config("width=1280\nheight=tall\n# fine\nspeech=yes\nfull screen\n");
  EXPECT_EQ(reading.problems,
            (std::vector<std::string>{"line 2: height must be a whole number from 1 to 16384",
                                      "line 5: not key=value", "a width without a height"}));
  // The width of 1280 was good in itself but goes with the refused height.
  EXPECT_EQ(reading.config,
            (WindowConfig{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}));
}

}  // namespace
}  // namespace console::host
