#include "music.h"

#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "errors.h"

namespace console {

namespace {
// The game program's time unit is 2048 PIT counts, 32 to a clock tick;
// the animations' is a 22nd of a clock tick.
constexpr host::Time kGameUnit = 2048 * host::kUnitsPerPitCount;
constexpr std::int64_t kGameUnitsPerTick = 32;
constexpr std::int64_t kAnimationUnitsPerTick = 22;
constexpr host::Time kAnimationUnit = host::kUnitsPerTick / kAnimationUnitsPerTick;

// A whole note, four beats, lasts 240 / T seconds at tempo T. The game's
// sound code counts that as 139825 / T of its units (139825 units are
// 240.0 s); the animations' as 96000 / T of theirs (96000 22nds of a tick
// are 239.7 s), each rounded down as its own code did.
constexpr std::int64_t kGameWholeNoteAtTempo1 = 139825;
constexpr std::int64_t kAnimationWholeNoteAtTempo1 = 96000;

// Octave-0 divisors of the PIT clock: a just scale on C = 66 Hz.
constexpr std::array<int, 12> kGameDivisors = {18078, 17016, 16070, 15225, 14463, 13559,
                                               12761, 12052, 11418, 10847, 10220, 9642};
// Equal temperament, octave 6, in whole Hz.
constexpr std::array<int, 12> kAnimationOctave6 = {4186, 4435, 4699, 4978, 5274, 5588,
                                                   5920, 6272, 6645, 7040, 7459, 7902};
// A to G as semitones above C.
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

[[noreturn]] void illegal() { throw RuntimeError(kIllegalFunctionCall); }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The next character that is not a blank, upper-cased; nothing at the end.
  std::optional<char> next() {
    skip_blanks();
    if (at_ == text_.size()) return std::nullopt;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_++])));
  }
  bool take(char c) {
    skip_blanks();
    if (at_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[at_])) == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<int> number() {
    skip_blanks();
    if (at_ == text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at_])))
      return std::nullopt;
    long value = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = value * 10 + (text_[at_++] - '0');
      if (value > 1'000'000) illegal();  // far beyond every range
    }
    return static_cast<int>(value);
  }
  int number_in(int low, int high) {
    const auto n = number();
    if (!n || *n < low || *n > high) illegal();
    return *n;
  }
  int dots() {
    int n = 0;
    while (take('.')) ++n;
    return n;
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Length of a note or rest of length n with its dots, in the flavour's units.
host::Time duration(SoundFlavour flavour, const MusicSettings& s, int n, int dots) {
  std::int64_t units = 0;
  if (flavour == SoundFlavour::game) {
    const std::int64_t whole = kGameWholeNoteAtTempo1 / s.tempo;
    units = whole / n;
  } else {
    units = kAnimationWholeNoteAtTempo1 / (static_cast<std::int64_t>(s.tempo) * n);
  }
  for (std::int64_t addition = units; dots > 0; --dots) {
    addition /= 2;
    units += addition;
  }
  return units;
}

host::Time unit(SoundFlavour flavour) {
  return flavour == SoundFlavour::game ? kGameUnit : kAnimationUnit;
}

void add_note(std::vector<Note>& out, SoundFlavour flavour, double frequency, std::int64_t units) {
  std::int64_t silent = units / 8;
  std::int64_t sounding = units - silent;
  if (flavour == SoundFlavour::animation) sounding = std::max<std::int64_t>(1, 7 * units / 8);
  out.push_back({frequency, sounding * unit(flavour)});
  if (silent > 0) out.push_back({0, silent * unit(flavour)});
}
}  // namespace

double note_frequency(SoundFlavour flavour, int octave, int semitone) {
  const auto i = static_cast<std::size_t>(semitone);
  if (flavour == SoundFlavour::game) return 1193182.0 / (kGameDivisors[i] >> octave);
  const int shift = 6 - octave;
  int hz = kAnimationOctave6[i] >> shift;
  if (shift > 0 && ((kAnimationOctave6[i] >> (shift - 1)) & 1)) ++hz;
  return hz;
}

std::vector<Note> parse_music(std::string_view text, MusicSettings& settings,
                              SoundFlavour flavour) {
  std::vector<Note> out;
  Scanner in(text);
  while (const auto command = in.next()) {
    switch (*command) {
      case 'M':
        if (in.take('B')) {
          settings.background = true;
        } else if (in.take('F')) {
          settings.background = false;
        } else {
          illegal();
        }
        break;
      case 'T':
        settings.tempo = in.number_in(32, 255);
        break;
      case 'O':
        settings.octave = in.number_in(0, 6);
        break;
      case 'L':
        settings.length = in.number_in(1, 64);
        break;
      case 'P': {
        const int n = in.number_in(1, 64);
        out.push_back({0, duration(flavour, settings, n, in.dots()) * unit(flavour)});
        break;
      }
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        const char letter = *command;
        int semitone = kLetterSemitone[static_cast<std::size_t>(letter - 'A')];
        // Only notes with a black key beside them can be raised or lowered.
        if (in.take('#') || in.take('+')) {
          if (letter == 'E' || letter == 'B') illegal();
          ++semitone;
        } else if (in.take('-')) {
          if (letter == 'C' || letter == 'F') illegal();
          --semitone;
        }
        int n = settings.length;
        if (const auto given = in.number()) {
          if (*given < 1 || *given > 64) illegal();
          n = *given;
        }
        const int dots = in.dots();
        add_note(out, flavour, note_frequency(flavour, settings.octave, semitone),
                 duration(flavour, settings, n, dots));
        break;
      }
      default:
        illegal();
    }
  }
  return out;
}

host::Time tone_length(SoundFlavour flavour, double ticks) {
  if (flavour == SoundFlavour::game) return std::llround(ticks * kGameUnitsPerTick) * kGameUnit;
  return std::llround(ticks * kAnimationUnitsPerTick) * kAnimationUnit;
}

}  // namespace console
