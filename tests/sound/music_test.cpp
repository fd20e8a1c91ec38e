// Music strings: commands, lengths, the two flavours and the errors.
#include "console/music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/errors.h"

namespace {
using console::MusicSettings;
using console::Note;
using console::SoundFlavour;
using console::host::Time;

// That is 45056 host units; 32 of them make one clock tick, which is 22 * 65536 = 1441792.
constexpr Time kGameUnit = 2048 * 22;   // host units in one game tick
constexpr Time kAnimationUnit = 65536;  // host units in 1/22 clock tick

// Each call starts from fresh settings, so nothing carries over from one string to the next.
std::vector<Note> parse(std::string_view text, SoundFlavour flavour = SoundFlavour::game) {
  MusicSettings settings;
  return console::parse_music(text, settings, flavour);
}

// Rests and the silent ends of notes count too, being entries of frequency 0.
Time total(const std::vector<Note>& notes) {
  Time sum = 0;
  for (const Note& n : notes) sum += n.length;
  return sum;
}

TEST(MusicTables, GameFlavourDividesTheClockByTheOctaveDivisor) {
  EXPECT_DOUBLE_EQ(console::note_frequency(SoundFlavour::game, 2, 7), 1193182.0 / 3013);  // G
  EXPECT_DOUBLE_EQ(console::note_frequency(SoundFlavour::game, 2, 3), 1193182.0 / 3806);  // E flat
  EXPECT_DOUBLE_EQ(console::note_frequency(SoundFlavour::game, 0, 0), 1193182.0 / 18078);
  // The divisor is shifted down to a whole number before the clock is divided by it: 9642 >> 6 is
  // 150, not 150.66.
  EXPECT_DOUBLE_EQ(console::note_frequency(SoundFlavour::game, 6, 11), 1193182.0 / (9642 >> 6));
}

TEST(MusicTables, AnimationFlavourRoundsHalvesUp) {
  struct Case {
    int octave, semitone;
    double hz;
  };
  for (const Case c : {Case{3, 4, 659},   // 5274 / 8 = 659.25
                       Case{2, 9, 440},   // 7040 / 16
                       Case{6, 0, 4186},  // octave 6 as it stands
                       Case{5, 1, 2218},  // 4435 / 2 = 2217.5, up
                       Case{0, 0, 65}})   // 4186 / 64 = 65.4
    EXPECT_EQ(console::note_frequency(SoundFlavour::animation, c.octave, c.semitone), c.hz)
        << c.octave << " " << c.semitone;
}

// At tempo 180 a whole note is 139825 / 180 = 776 ticks, so a half is 388, an eighth 97 and P24
// 32. The string adds up as 388 + 97 + 3 * 97 + 388 + 32 + 97 + 3 * 97 + 388 = 1972.
TEST(MusicStrings, FarewellMelodyLastsNineteenSeventyTwoTicks) {
  const auto notes = parse("MBT180o2P2P8L8GGGL2E-P24P8L8FFFL2D");
  // Entries 0 and 1 are the two rests, so the first G is entry 2 and its silence entry 3.
  EXPECT_EQ(total(notes), 1972 * kGameUnit);
  // A note of 97 units sounds for 85 and is silent for 12.
  EXPECT_EQ(notes[2], (Note{1193182.0 / 3013, 85 * kGameUnit}));
  EXPECT_EQ(notes[3], (Note{0, 12 * kGameUnit}));
}

// Every division drops its remainder: 1165 / 4 gives 291, and each dot adds half of the part
// before it, 145 and then 72. T32P64 is 4369 / 64 = 68. Zero units mark a string that must be
// refused.
TEST(MusicStrings, LengthsDotsAndTempo) {
  struct Case {
    const char* text;
    Time units;  // of the whole string, in the game's ticks
  };
  // At tempo 120 a whole note is 139825 / 120 = 1165 ticks.
  for (const Case c : {Case{"P4", 291}, Case{"P4.", 291 + 145}, Case{"P4..", 291 + 145 + 72},
                       Case{"T255P1", 548}, Case{"T32P64", 68}, Case{"L2P", 0}, Case{"C", 291},
                       Case{"C8", 145}, Case{"L16C", 72}, Case{"C4.", 436}})
    if (c.units == 0) {
      EXPECT_THROW(parse(c.text), console::RuntimeError) << c.text;  // P needs its number
    } else {
      EXPECT_EQ(total(parse(c.text)), c.units * kGameUnit) << c.text;
    }
}

TEST(MusicStrings, AnimationUnitsAreTwentySecondsOfATick) {
  // An eighth at tempo 120: 96000 / 960 = 100 units, 87 sounding, 12 silent.
  const auto notes = parse("L8E", SoundFlavour::animation);
  ASSERT_EQ(notes.size(), 2u);
  // Rounding halves to even would give 1318 here.
  EXPECT_EQ(notes[0], (Note{1319, 87 * kAnimationUnit}));  // E of octave 4: 5274 / 4 = 1318.5, up
  // Seven eighths and one eighth of 100 are each cut to a whole number, so the note lasts 99
  // units. The game flavour loses nothing this way: its 85 and 12 make the full 97.
  EXPECT_EQ(notes[1], (Note{0, 12 * kAnimationUnit}));
  // Both flavours turn a length of 2 into two clock ticks: 44 units of 1/22 tick here, 64 game
  // ticks below.
  EXPECT_EQ(console::tone_length(SoundFlavour::animation, 2), 44 * kAnimationUnit);
  EXPECT_EQ(console::tone_length(SoundFlavour::game, 2), 64 * kGameUnit);
}

TEST(MusicStrings, SharpsFlatsCaseAndBlanks) {
  EXPECT_EQ(parse("E-"), parse("D+"));
  EXPECT_EQ(parse("C#"), parse("D-"));
  EXPECT_EQ(parse("o2 l8 g"), parse("O2L8G"));
  // T120 repeats the tempo already in force, and MF changes a setting that the notes do not show,
  // so plain C must result.
  EXPECT_EQ(parse("  MF  T120  C  "), parse("C"));
}

TEST(MusicStrings, SettingsStayForTheNextString) {
  MusicSettings settings;
  console::parse_music("MBT180O2L8", settings, SoundFlavour::game);
  EXPECT_TRUE(settings.background);
  EXPECT_EQ(settings.tempo, 180);
  EXPECT_EQ(settings.octave, 2);
  // G names no octave, so this frequency shows that octave 2 was kept from the string before.
  const auto notes = console::parse_music("G", settings, SoundFlavour::game);
  EXPECT_EQ(notes[0].frequency, 1193182.0 / 3013);
  console::parse_music("MF", settings, SoundFlavour::game);
  EXPECT_FALSE(settings.background);
}

// The numbers lie just outside the limits: tempo 32 to 255, lengths 1 to 64, octaves up to 6. E#
// and B+ are refused, not turned into the next natural note.
TEST(MusicStrings, IllegalStringsAreErrorFive) {
  for (const char* text :
       {"C-", "E#",  "F-", "B+", "E+",  "T31", "T256", "T", "O7",  "O", "L0", "L65",
        "L",  "C65", "C0", "P0", "P65", "H",   "MX",   "M", "N10", ">", "1",  "x"}) {
    try {
      parse(text);
      // Records a failure without leaving the loop, so the remaining strings are still tried.
      ADD_FAILURE() << text << " was accepted";
    } catch (const console::RuntimeError& e) {
      EXPECT_EQ(e.code(), 5) << text;
    }
  }
}

}  // namespace
