// The two animations run on their own, headless: their frames, their
// pacing tones and tunes, and how they end.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/headless_runner.h"

namespace kravit_test {
namespace {

constexpr std::uint32_t kBlue = 0x0000AA, kRed = 0xAA0000, kYellow = 0xFFFF55;
constexpr double kTick = 65536.0 / 1193182;

struct Logged {
  double start, length, frequency;
};

std::vector<Logged> read_log(const std::string& text) {
  std::vector<Logged> entries;
  std::istringstream in(text);
  for (Logged e{}; in >> e.start >> e.length >> e.frequency;) entries.push_back(e);
  return entries;
}

int count_of(const Image& image, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += image.at(x, y) == colour;
  return n;
}

class TitleAnimationTest : public ::testing::Test {
 protected:
  Outcome play(const std::string& script) {
    return run_.run(START_BINARY, script, {{"KRAVIT_SOUND_LOG", "sound.log"}});
  }
  HeadlessRunner run_;
};

TEST_F(TitleAnimationTest, FlightEndsInOneBandSpellingTheTitle) {
  // The first shot is taken while step 2 waits for step 1's tone to end.
  const Outcome r = play("shot first.png\nwait 490\nshot final.png\nkey x\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const Image first = run_.shot("first.png");
  const Image final = run_.shot("final.png");

  // Outside the band everything is blue.
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (x < 80 || x > 559 || y < 130 || y > 210) {
        ASSERT_EQ(final.at(x, y), kBlue) << x << "," << y;
      }
  // Inside it only red and yellow, but for the bottom pixels of the two
  // columns borrowed from the next pixel row, which were background.
  for (int y = 130; y <= 210; ++y)
    for (int x = 80; x <= 559; ++x) {
      const std::uint32_t c = final.at(x, y);
      const bool borrowed_bottom = (x == 399 || x == 559) && y == 210;
      ASSERT_TRUE(borrowed_bottom ? c == kBlue : c == kRed || c == kYellow) << x << "," << y;
    }

  // Tiles K R A V I T stand from left to right as they were at step 2,
  // where later tiles do not cover them.
  struct Placed {
    int from_x, from_y, to_x, width;  // width left visible
  };
  for (const Placed p :
       {Placed{0, 259, 80, 80}, Placed{279, 259, 160, 81}, Placed{2, 1, 241, 78},
        Placed{558, 259, 319, 80}, Placed{281, 1, 400, 79}, Placed{559, 1, 479, 80}}) {
    for (int dy = 0; dy < 80; ++dy)
      for (int dx = 0; dx < p.width; ++dx)
        ASSERT_EQ(final.at(p.to_x + dx, 130 + dy), first.at(p.from_x + dx, p.from_y + dy))
            << "tile at " << p.to_x << ": " << dx << "," << dy;
  }
}

TEST_F(TitleAnimationTest, LettersAreSixtyOneRowsHighWithinTheirColumns) {
  const Outcome r = play("shot first.png\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const Image first = run_.shot("first.png");
  for (const auto& [x, y] : {std::pair{281, 1}, {279, 259}, {0, 259}}) {  // I, R and K at step 2
    EXPECT_EQ(count_of(first, x, y, x + 80, y + 9, kYellow), 0);
    EXPECT_EQ(count_of(first, x, y + 71, x + 80, y + 80, kYellow), 0);
    EXPECT_EQ(count_of(first, x, y, x + 12, y + 80, kYellow), 0);
    EXPECT_EQ(count_of(first, x + 71, y, x + 80, y + 80, kYellow), 0);
    EXPECT_GT(count_of(first, x, y + 10, x + 80, y + 10, kYellow), 0);
    EXPECT_GT(count_of(first, x, y + 70, x + 80, y + 70, kYellow), 0);
  }
}

TEST_F(TitleAnimationTest, PacedByTwoTickTonesThenTheTuneUntilAKey) {
  const Outcome r = play("wait 500\nkey Down\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const auto log = read_log(run_.file_bytes("sound.log"));
  ASSERT_GT(log.size(), 240u);
  for (std::size_t i = 0; i < 240; ++i) {
    ASSERT_EQ(log[i].frequency, 20000) << i;
    ASSERT_NEAR(log[i].start, 2 * kTick * i, 1e-5) << i;
    ASSERT_NEAR(log[i].length, 2 * kTick, 1e-6) << i;
  }
  EXPECT_EQ(log[240].frequency, 659);  // E of octave 3
  EXPECT_NEAR(log[240].start, 480 * kTick, 1e-5);
  // The key cut the tune off at that moment.
  EXPECT_NEAR(log.back().start + log.back().length, 500 * kTick, 1e-5);
}

TEST_F(TitleAnimationTest, AKeyDuringTheFlightEndsItWhenTheFlightIsOver) {
  const Outcome r = play("key F1\nwait 1000\n");
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const auto log = read_log(run_.file_bytes("sound.log"));
  // The program ended as the last tone began: that tone and the tune
  // queued after it were cut off.
  ASSERT_EQ(log.size(), 240u);
  EXPECT_NEAR(log.back().start, 478 * kTick, 1e-5);
  EXPECT_EQ(log.back().length, 0);
}

TEST(CatAnimation, DrawsTheCatAndItsDiscPacedByItsTones) {
  HeadlessRunner run;
  // After 32 + 38 steps of 3 ticks less the last, the first wag's left tail
  // is drawn beside the tail of the picture while the disc's last tone plays.
  const Outcome r = run.run(WIN_BINARY, "wait 208\nshot cat.png\nwait 400\n",
                            {{"KRAVIT_SOUND_LOG", "sound.log"}});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const Image cat = run.shot("cat.png");
  ASSERT_EQ(cat.height, 480);
  struct Spot {
    const char* what;
    int x, y;
    std::uint32_t colour;
  };
  for (const Spot s :
       {Spot{"background", 50, 50, kBlue}, Spot{"head", 280, 120, 0x555555},
        Spot{"ear", 270, 90, 0x555555}, Spot{"eye white", 306, 140, 0xFFFFFF},
        Spot{"pupil", 300, 140, 0x55FF55}, Spot{"rim", 340, 130, 0x00AA00},
        Spot{"nose", 320, 160, 0x000000}, Spot{"mouth", 320, 183, kRed},
        Spot{"whisker", 370, 150, 0xFFFFFF}, Spot{"whisker", 270, 160, 0xFFFFFF},
        Spot{"body", 320, 280, 0xAAAAAA}, Spot{"gap between legs", 320, 340, 0x555555},
        Spot{"below the gap", 320, 385, kBlue}, Spot{"disc", 500, 100, kYellow},
        Spot{"disc edge", 539, 100, kYellow}, Spot{"left tail", 220, 260, 0x555555},
        Spot{"right tail", 420, 260, 0x555555}})
    EXPECT_EQ(cat.at(s.x, s.y), s.colour) << s.what;

  int three = 0, seven = 0;
  double last_end = 0;
  for (const Logged& e : read_log(run.file_bytes("sound.log"))) {
    EXPECT_EQ(e.frequency, 25000);
    three += std::abs(e.length - 3 * kTick) < 1e-6;
    seven += std::abs(e.length - 7 * kTick) < 1e-6;
    last_end = e.start + e.length;
  }
  EXPECT_EQ(three, 32 + 38);
  // The last tone had just begun when the program ended and cut it off.
  EXPECT_EQ(seven, 47);
  EXPECT_NEAR(last_end, (210 + 47 * 7) * kTick, 1e-5);
}

}  // namespace
}  // namespace kravit_test
