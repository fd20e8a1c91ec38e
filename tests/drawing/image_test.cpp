// Image blocks: the size rule, capture and put in both modes, the edges of
// the screen and of the pixel sequence, buffers that are too small.
#include "console/image.h"

#include <algorithm>
#include <tuple>

#include "drawing_fixture.h"

namespace drawing_test {
namespace {

using console::capture_image;
using console::image_bytes_needed;
using console::ImageBuffer;
using console::put_image;
using console::PutMode;

// Every pixel a different neighbour of the next, so a shifted or mirrored
// copy shows.
Screen patterned_screen(int mode) {
  Screen screen = screen_in_mode(mode);
  // The x / 16 term keeps the pattern from repeating every 16 columns: without it x = 0 and x = 16
  // would share a colour, and a copy shifted by 16 would pass unnoticed.
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) screen.plot(x, y, (x * 7 + y * 3 + x / 16) % 16);
  return screen;
}

ImageBuffer buffer_of(std::size_t size) { return {std::vector<std::uint8_t>(size, 0)}; }

TEST(ImageTest, BytesNeeded) {
  struct Case {
    int width, height;
    std::size_t bytes;
  };
  // The sizes follow 4 + 4 * height * (width / 8 rounded up). For 81 x 81 that is 4 + 4 * 81 * 11
  // = 3568; going from 8 to 9 pixels wide starts a second byte in each of the four groups, hence 8
  // and then 12.
  for (const Case c :
       {Case{1, 1, 8}, Case{8, 1, 8}, Case{9, 1, 12}, Case{81, 81, 3568}, Case{640, 350, 112004}})
    EXPECT_EQ(image_bytes_needed(c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST(ImageTest, ReplaceAtTheSamePlaceChangesNothing) {
  Screen screen = patterned_screen(9);
  const auto before = copy_of(screen);
  ImageBuffer tile = buffer_of(3604);
  // Both corners belong to the image, so 280 to 360 and 0 to 80 give 81 x 81 pixels. The corners
  // are the lower left and upper right, while the put names the upper left, {280, 0}.
  capture_image(screen, {280, 80}, {360, 0}, tile);
  put_image(screen, {280, 0}, tile, PutMode::replace);
  EXPECT_EQ(copy_of(screen), before);
}

TEST(ImageTest, PutElsewhereCopiesOrCombinesEveryPixel) {
  const Screen source = patterned_screen(9);
  ImageBuffer tile = buffer_of(3604);
  // Columns 13 and 300 lie at different places within a group of eight (5 and 4), so the copy
  // cannot succeed by moving whole bytes.
  capture_image(source, {13, 7}, {93, 87}, tile);
  for (const PutMode mode : {PutMode::replace, PutMode::xor_}) {
    // A fresh screen for each mode starts out equal to source, which lets source.pixel(x, y) stand
    // for the colour under the image in the xor case.
    Screen screen = patterned_screen(9);
    put_image(screen, {300, 200}, tile, mode);
    EXPECT_TRUE(pixels_are(screen, [&](int x, int y) {
      const bool inside = x >= 300 && x <= 380 && y >= 200 && y <= 280;
      if (!inside) return source.pixel(x, y);
      const int image = source.pixel(x - 300 + 13, y - 200 + 7);
      return mode == PutMode::replace ? image : source.pixel(x, y) ^ image;
    }));
  }
}

TEST(ImageTest, XorTwiceRestoresAndReplaceThenXorLeavesZero) {
  const Screen source = patterned_screen(9);
  ImageBuffer tile = buffer_of(3604);
  capture_image(source, {0, 0}, {80, 80}, tile);

  Screen screen = patterned_screen(9);
  put_image(screen, {123, 45}, tile, PutMode::xor_);
  put_image(screen, {123, 45}, tile, PutMode::xor_);
  EXPECT_EQ(copy_of(screen), copy_of(source));

  // The tile now lies on the screen itself, so the xor combines each pixel with its own colour and
  // leaves 0 inside the square.
  put_image(screen, {123, 45}, tile, PutMode::replace);
  put_image(screen, {123, 45}, tile, PutMode::xor_);
  EXPECT_TRUE(pixels_are(screen, [&](int x, int y) {
    const bool inside = x >= 123 && x <= 203 && y >= 45 && y <= 125;
    return inside ? 0 : source.pixel(x, y);
  }));
}

TEST(ImageTest, CornersInEitherOrder) {
  const Screen screen = patterned_screen(9);
  ImageBuffer a = buffer_of(3604), b = buffer_of(3604), c = buffer_of(3604);
  capture_image(screen, {0, 0}, {80, 80}, a);
  capture_image(screen, {80, 80}, {0, 0}, b);
  capture_image(screen, {0, 80}, {80, 0}, c);
  // Whole buffers are compared, including the bytes beyond the 3568 an 81 x 81 image needs; all
  // three began as zeros, so a stray write there would show too.
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.bytes, c.bytes);
}

// The puts of the flight run right up to the screen's edges, never past.
TEST(ImageTest, PutMustLieWhollyOnTheScreen) {
  ImageBuffer tile = buffer_of(3604);
  capture_image(patterned_screen(9), {0, 0}, {80, 80}, tile);
  struct Case {
    Point at;
    bool fits;
  };
  // The tile reaches 80 pixels beyond its corner: 559 + 80 = 639 and 269 + 80 = 349 are the last
  // column and row, and one more is refused. With x = 2147483600 the sum x + 80 no longer fits a
  // 32-bit int, so a wrapped result must not pass as on the screen.
  for (const Case c : {Case{{559, 0}, true}, Case{{559, 269}, true}, Case{{0, 0}, true},
                       Case{{560, 0}, false}, Case{{0, 270}, false}, Case{{-1, 0}, false},
                       Case{{0, -1}, false}, Case{{2147483600, 0}, false}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    Screen screen = screen_in_mode(9);
    if (c.fits) {
      put_image(screen, c.at, tile, PutMode::replace);
      EXPECT_EQ(screen.pixel(c.at.x + 80, c.at.y + 80), (80 * 7 + 80 * 3 + 5) % 16);
    } else {
      EXPECT_TRUE(
          fails_untouched(screen, [&](Screen& s) { put_image(s, c.at, tile, PutMode::replace); }));
    }
  }
}

// Tile 3 reaches x = 640: its 81st column is the start of the next row.
TEST(ImageTest, ColumnPastTheRightEdgeComesFromTheNextRow) {
  const Screen source = patterned_screen(9);
  ImageBuffer tile = buffer_of(3604);
  capture_image(source, {560, 80}, {640, 0}, tile);
  Screen screen = screen_in_mode(9);
  put_image(screen, {0, 100}, tile, PutMode::replace);
  for (int y = 0; y <= 80; ++y) {
    // Pixels count on row by row, so column 640 of row y is place y * 640 + 640, which is column 0
    // of row y + 1.
    EXPECT_EQ(screen.pixel(80, 100 + y), source.pixel(0, y + 1)) << y;
    EXPECT_EQ(screen.pixel(79, 100 + y), source.pixel(639, y)) << y;
  }
}

TEST(ImageTest, PlacesOutsideThePixelSequenceReadColourZero) {
  Screen source = screen_in_mode(9);
  std::fill(source.pixels().begin(), source.pixels().end(), 9);
  ImageBuffer image = buffer_of(100);
  Screen screen = screen_in_mode(9);

  capture_image(source, {-2, -1}, {2, 0}, image);  // starts before the first pixel
  put_image(screen, {0, 0}, image, PutMode::replace);
  // The image is 5 x 2 and starts at place -1 * 640 - 2 = -642. Its first row ends at -638, still
  // before the screen; its second covers -2 to 2, so two zeros precede three nines.
  const int before_first[2][5] = {{0, 0, 0, 0, 0}, {0, 0, 9, 9, 9}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(screen.pixel(x, y), before_first[y][x]) << x << ", " << y;

  capture_image(source, {638, 349}, {641, 349}, image);  // runs past the last pixel
  put_image(screen, {0, 10}, image, PutMode::replace);
  // The last pixel is place 349 * 640 + 639 = 223999, so columns 640 and 641 of that row have no
  // next row to come from.
  const int past_last[4] = {9, 9, 0, 0};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.pixel(x, 10), past_last[x]) << x;
}

TEST(ImageTest, BufferMustHoldTheImage) {
  const Screen screen = patterned_screen(9);
  for (const std::size_t size : {3568u, 3604u}) {
    ImageBuffer fits = buffer_of(size);
    capture_image(screen, {0, 0}, {80, 80}, fits);
    EXPECT_EQ(fits.bytes.size(), size);
  }
  // The first buffer is one byte short and the second cannot hold even a single pixel, which needs
  // 8. The third has ample room, as one row of 65536 pixels needs 32772 bytes, so it is the width,
  // one more than 16 bits can hold, that must be refused.
  for (const auto& [size, from, to] :
       {std::tuple{std::size_t{3567}, Point{0, 0}, Point{80, 80}},
        std::tuple{std::size_t{3}, Point{0, 0}, Point{0, 0}},
        std::tuple{std::size_t{1 << 20}, Point{0, 0}, Point{65535, 0}}}) {
    ImageBuffer small = buffer_of(size);
    Screen copy = screen;
    EXPECT_TRUE(fails_untouched(copy, [&](Screen& s) { capture_image(s, from, to, small); }))
        << size;
    // A refused capture must leave the buffer as it was, not partly filled.
    EXPECT_EQ(small.bytes, std::vector<std::uint8_t>(size, 0)) << size;
  }
}

TEST(ImageTest, PutOfABufferWithoutAnImageIsIllegal) {
  ImageBuffer cut = buffer_of(3604);
  capture_image(patterned_screen(9), {0, 0}, {80, 80}, cut);
  // The start of the buffer still describes an 81 x 81 image, but 3000 bytes are fewer than its
  // 3568, so put has to check the size against what the image claims.
  cut.bytes.resize(3000);
  for (const ImageBuffer& buffer : {buffer_of(0), buffer_of(3604), cut}) {
    Screen screen = screen_in_mode(9);
    EXPECT_TRUE(fails_untouched(screen, [&](Screen& s) {
      put_image(s, {0, 0}, buffer, PutMode::replace);
    })) << buffer.bytes.size();
  }
}

}  // namespace
}  // namespace drawing_test
