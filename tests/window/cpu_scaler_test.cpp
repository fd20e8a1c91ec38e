// The picture made on the CPU keeps the GPU path's shape: the largest 4:3
// rectangle, black around it, sharp whole-pixel blocks whose edges blend
// over at most one output pixel, and the colours as they were.
#include "console/host/window/cpu_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace console::host {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

TEST(Blend, LaneByLane) {
  EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 0), 0xFF000000u);
  EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 256), 0xFFFFFFFFu);
  EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF7F7F7Fu);
  EXPECT_EQ(blend(0x00FF0080u, 0xFF00FF00u, 64), 0x3FBF3F60u);
}

TEST(StretchTaps, EveryOutputPixelSamplesItsSourceBlock) {
  struct Case {
    int source, factor, out;
  };
  // 640 x 350 into common windows, and odd sizes.
  for (const Case c : {Case{640, 2, 1280}, Case{350, 3, 960}, Case{350, 3, 1050}, Case{480, 2, 960},
                       Case{640, 1, 427}, Case{350, 1, 321}, Case{7, 5, 33}}) {
    SCOPED_TRACE(::testing::Message() << c.source << " x" << c.factor << " -> " << c.out);
    const auto taps = stretch_taps(c.source, c.factor, c.out);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.out));
    for (int i = 0; i < c.out; ++i) {
      const Tap& t = taps[static_cast<std::size_t>(i)];
      // The source pixel under the output pixel's centre, in exact arithmetic.
      const double centre = (i + 0.5) * c.source / c.out;
      const int under = static_cast<int>(centre);
      ASSERT_GE(t.first, 0);
      ASSERT_LT(t.second, c.source);
      ASSERT_LE(t.second - t.first, 1) << i;
      ASSERT_TRUE(t.first == under || t.second == under) << i;
      if (t.first == t.second) {
        ASSERT_EQ(t.weight, 0);
      }
      ASSERT_GE(t.weight, 0);
      ASSERT_LT(t.weight, 256);
    }
    EXPECT_EQ(taps.front().first, 0);
    EXPECT_EQ(taps.back().second, c.source - 1);
  }
}

TEST(StretchTaps, AWholeMultipleIsSharp) {
  for (const Tap& t : stretch_taps(640, 2, 1280)) EXPECT_EQ(t.weight, 0);
  const auto taps = stretch_taps(350, 3, 1050);
  for (std::size_t i = 0; i < taps.size(); ++i) EXPECT_EQ(taps[i].first, static_cast<int>(i / 3));
}

// A picture of two colours in stripes, shown in several window shapes.
TEST(CpuScaler, LetterboxesSharpBlocksInTheirColours) {
  const Extent size{640, 350};
  std::vector<std::uint32_t> picture(640 * 350);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      picture[static_cast<std::size_t>(y) * 640 + x] =
          (x / 8 + y / 14) % 2 ? 0xFFAA5500u : 0xFF55FFFFu;

  for (const Extent out : {Extent{1280, 960}, Extent{1920, 1080}, Extent{1000, 1000},
                           Extent{1281, 961}, Extent{643, 500}}) {
    SCOPED_TRACE(::testing::Message() << out.width << "x" << out.height);
    const int pitch = out.width + 3;  // rows padded, as a surface's may be
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(pitch) * out.height, 0x12345678u);
    CpuScaler scaler;
    scaler.scale(picture, size, shown.data(), out, pitch, kBlack);
    const Placement place = fit_four_by_three(out);
    int blended_columns = 0;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const std::uint32_t p = shown[static_cast<std::size_t>(y) * pitch + x];
        const bool inside =
            x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
        if (!inside) {
          ASSERT_EQ(p, kBlack) << x << "," << y;
          continue;
        }
        // The source pixel under the centre: its colour, or a blend at an edge.
        const int sx = static_cast<int>((x - place.x + 0.5) * size.width / place.width);
        const int sy = static_cast<int>((y - place.y + 0.5) * size.height / place.height);
        const std::uint32_t under = picture[static_cast<std::size_t>(sy) * 640 + sx];
        if (p != under) {
          ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;  // opaque, between the two colours
          if (y == place.y + place.height / 2) ++blended_columns;
        }
      }
    }
    // Sharp: at most one blended output column at each of the 79 stripe edges
    // (two where a stripe edge falls near a pixel's centre from both sides).
    EXPECT_LE(blended_columns, 2 * 79);
  }
}

TEST(CpuScaler, ExactDoublingIsThePictureInBlocks) {
  const Extent size{4, 3};
  const std::vector<std::uint32_t> picture = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<std::uint32_t> shown(8 * 6);
  CpuScaler scaler;
  scaler.scale(picture, size, shown.data(), {8, 6}, 8, kBlack);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(shown[static_cast<std::size_t>(y) * 8 + x],
                picture[static_cast<std::size_t>(y / 2) * 4 + x / 2])
          << x << "," << y;
}

// Pixel-perfect on the CPU: each source pixel a solid k x m block, black
// around them; smooth: one stretch, whose blends cross the whole picture.
TEST(CpuScaler, EachScalingKeepsItsShape) {
  const Extent size{640, 350};
  std::vector<std::uint32_t> picture(640 * 350);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  const Extent out{1920, 1080};
  std::vector<std::uint32_t> shown(static_cast<std::size_t>(out.width) * out.height);
  CpuScaler scaler;
  scaler.scale(picture, size, shown.data(), out, out.width, kBlack, Scaling::pixel_perfect);
  const Layout layout = scaled_layout(Scaling::pixel_perfect, size, out, 0);
  ASSERT_EQ(layout.factors, (Extent{2, 3}));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const Placement& p = layout.place;
      const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
      const std::uint32_t expected =
          inside ? picture[static_cast<std::size_t>((y - p.y) / 3) * 640 + (x - p.x) / 2] : kBlack;
      ASSERT_EQ(shown[static_cast<std::size_t>(y) * out.width + x], expected) << x << "," << y;
    }
  }

  // The same scaler, told another scaling, lays the picture out again.
  scaler.scale(picture, size, shown.data(), out, out.width, kBlack, Scaling::smooth);
  const Placement fill = fit_four_by_three(out);
  EXPECT_EQ(shown[static_cast<std::size_t>(out.height / 2) * out.width + fill.x - 1], kBlack);
  EXPECT_NE(shown[static_cast<std::size_t>(out.height / 2) * out.width + fill.x], kBlack);
  int blended = 0;
  for (int x = fill.x; x < fill.x + fill.width; ++x) {
    const std::uint32_t p = shown[static_cast<std::size_t>(out.height / 2) * out.width + x];
    const int sx = static_cast<int>((x - fill.x + 0.5) * 640 / fill.width);
    const int sy = static_cast<int>((out.height / 2 - fill.y + 0.5) * 350 / fill.height);
    if (p != picture[static_cast<std::size_t>(sy) * 640 + sx]) ++blended;
  }
  // 640 columns onto 1440: most output columns fall between two.
  EXPECT_GT(blended, fill.width / 2);
}

// crt: sharp's picture with the foot row of each source row at 75 %
// towards the background; the bars stay the background itself.
TEST(CpuScaler, CrtDarkensTheLastRowOfEachSourceRow) {
  constexpr std::uint32_t a = 0xFFAA5500u, b = 0xFF55FFFFu;
  constexpr std::uint32_t dark_a = 0xFF7F3F00u, dark_b = 0xFF3FBFBFu;
  const std::vector<std::uint32_t> picture = {a, b, a, b,  //
                                              b, a, b, a};
  // 10 x 6 holds 8 x 6 at column 1: each pixel 2 across, 3 down.
  const char* const expected[] = {
      "-aabbaabb-", "-aabbaabb-", "-AABBAABB-",  // source row 0
      "-bbaabbaa-", "-bbaabbaa-", "-BBAABBAA-",  // source row 1
  };
  const Extent out{10, 6};
  std::vector<std::uint32_t> shown(60, 0x12345678u);
  CpuScaler scaler;
  scaler.scale(picture, {4, 2}, shown.data(), out, out.width, kBlack, Scaling::crt);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const char c = expected[y][x];
      const std::uint32_t want = c == 'a'   ? a
                                 : c == 'b' ? b
                                 : c == 'A' ? dark_a
                                 : c == 'B' ? dark_b
                                            : kBlack;
      EXPECT_EQ(shown[static_cast<std::size_t>(y) * out.width + x], want) << x << "," << y;
    }

  // Told sharp again, the same scaler darkens nothing.
  scaler.scale(picture, {4, 2}, shown.data(), out, out.width, kBlack, Scaling::sharp);
  EXPECT_EQ(shown[2 * 10 + 1], a);
  EXPECT_EQ(shown[5 * 10 + 1], b);
}

}  // namespace
}  // namespace console::host
