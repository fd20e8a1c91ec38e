// The crt scaling: a choice like the others (named, turned to by F12,
// remembered), laid out as sharp, with one darkened row at the foot of
// each source row wherever a source row has two or more.
#include <gtest/gtest.h>

#include <vector>

#include "console/host/kit/command_line.h"
#include "console/host/kit/scaling.h"
#include "console/host/kit/window_config.h"

namespace console::host {
namespace {

TEST(CrtScaling, ComesAfterSmoothAndBeforeSharpAgain) {
  struct Case {
    Scaling scaling;
    std::string_view name, russian;
    Scaling next;
  };
  const Case cases[] = {
      {Scaling::sharp, "sharp", "чёткий", Scaling::pixel_perfect},
      {Scaling::pixel_perfect, "pixel-perfect", "пиксель в пиксель", Scaling::smooth},
      {Scaling::smooth, "smooth", "сглаженный", Scaling::crt},
      {Scaling::crt, "crt", "ЭЛТ", Scaling::sharp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scaling_name(c.scaling), c.name);
    EXPECT_EQ(russian_scaling_name(c.scaling), c.russian);
    EXPECT_EQ(scaling_named(c.name), c.scaling);
    EXPECT_EQ(next_scaling(c.scaling), c.next);
  }
}

TEST(CrtScaling, ChosenOnTheCommandLineAndRemembered) {
  const std::string_view arguments[] = {"--scaling=crt"};
  EXPECT_EQ(parse_command_line(arguments, true).scaling, Scaling::crt);
  const WindowConfig config{1280, 960, false, Scaling::crt};
  const std::string text = format_window_config(config);
  EXPECT_EQ(text, "width=1280\nheight=960\nfullscreen=no\nscaling=crt\n");
  const WindowConfigReading reading = parse_window_config(text);
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_EQ(reading.config, config);
}

TEST(CrtScaling, LaidOutAsSharp) {
  for (const Extent source : {Extent{640, 350}, Extent{640, 480}})
    for (const Extent output :
         {Extent{1280, 960}, Extent{1920, 1080}, Extent{1000, 1000}, Extent{643, 500}})
      EXPECT_EQ(scaled_layout(Scaling::crt, source, output, 2048),
                scaled_layout(Scaling::sharp, source, output, 2048));
}

TEST(ScanlineRows, TheLastRowOfEachSourceRow) {
  struct Case {
    Scaling scaling;
    int source, placed;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {Scaling::crt, 3, 6, {1, 3, 5}},
      {Scaling::crt, 2, 7, {2, 6}},     // rows of 3 and 4: row 3 centred on the edge
      {Scaling::crt, 3, 7, {1, 4, 6}},  // rows of 2, 3 and 2
      {Scaling::crt, 3, 5, {}},         // under two rows a source row
      {Scaling::crt, 0, 960, {}},       // the text state
      {Scaling::sharp, 3, 6, {}},
      {Scaling::pixel_perfect, 3, 6, {}},
      {Scaling::smooth, 3, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << scaling_name(c.scaling) << " " << c.source << " in " << c.placed);
    EXPECT_EQ(scanline_rows(c.scaling, c.source, c.placed), c.expected);
  }
}

// The picture's own sizes: one scanline a source row, one row high, the
// last at the picture's foot.
TEST(ScanlineRows, OneASourceRowInCommonWindows) {
  struct Case {
    int source, placed;
  };
  for (const Case c : {Case{350, 960}, Case{480, 960}, Case{350, 1080}, Case{480, 1080},
                       Case{350, 700}, Case{480, 2160}}) {
    SCOPED_TRACE(::testing::Message() << c.source << " in " << c.placed);
    const std::vector<int> rows = scanline_rows(Scaling::crt, c.source, c.placed);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.source));
    EXPECT_EQ(rows.back(), c.placed - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Row rows[i] is in source row i, the row after it in the next.
      const long long y = rows[i];
      EXPECT_EQ((2 * y + 1) * c.source / (2LL * c.placed), static_cast<long long>(i));
      if (i + 1 < rows.size()) {
        EXPECT_EQ((2 * y + 3) * c.source / (2LL * c.placed), static_cast<long long>(i + 1));
      }
    }
  }
  EXPECT_TRUE(scanline_rows(Scaling::crt, 480, 959).empty());
}

}  // namespace
}  // namespace console::host
