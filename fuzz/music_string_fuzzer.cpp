// Music strings of any bytes: the parser either gives entries that make
// sense or refuses with error 5, never anything else, and the same string
// always gives the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/errors.h"
#include "console/music.h"

namespace {
using console::MusicSettings;
using console::SoundFlavour;

bool settings_in_range(const MusicSettings& s) {
  return s.tempo >= 32 && s.tempo <= 255 && s.octave >= 0 && s.octave <= 6 && s.length >= 1 &&
         s.length <= 64;
}

void check(std::string_view text, SoundFlavour flavour, MusicSettings settings) {
  MusicSettings again = settings;
  bool refused = false;
  std::vector<console::Note> notes;
  try {
    notes = console::parse_music(text, settings, flavour);
  } catch (const console::RuntimeError& e) {
    if (e.code() != console::kIllegalFunctionCall) std::abort();
    refused = true;
  }
  if (!settings_in_range(settings)) std::abort();
  try {
    if (console::parse_music(text, again, flavour) != notes || refused) std::abort();
  } catch (const console::RuntimeError&) {
    if (!refused) std::abort();
  }
  // The lowest note is C of octave 0, the highest B of octave 6.
  const double lowest = flavour == SoundFlavour::game ? 1193182.0 / 18078 : 65;
  const double highest = flavour == SoundFlavour::game ? 1193182.0 / (9642 >> 6) : 7902;
  for (const console::Note& n : notes) {
    if (n.length < 0) std::abort();
    if (n.frequency != 0 && (n.frequency < lowest - 1e-9 || n.frequency > highest + 1e-9))
      std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const SoundFlavour flavour : {SoundFlavour::game, SoundFlavour::animation}) {
    check(text, flavour, MusicSettings{});
    // Settings another string left behind.
    check(text, flavour, MusicSettings{true, 255, 6, 64});
    check(text, flavour, MusicSettings{false, 32, 0, 1});
  }
  return 0;
}
