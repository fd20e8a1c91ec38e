// Music strings and the two flavours: what a string or a tone puts in the
// sound queue, as tones and silences with their lengths.
#pragma once

#include <string_view>
#include <vector>

#include "host/host.h"

namespace console {

// The game program and the animation programs were built with different
// sound code: different pitch tables and different units of time.
enum class SoundFlavour { game, animation };

// What a music string changes stays in force for the next string.
struct MusicSettings {
  bool background = false;
  int tempo = 120;  // quarter notes a minute
  int octave = 4;
  int length = 4;  // 4: a quarter note
};

// One entry of the sound queue; frequency 0 is a silence.
struct Note {
  double frequency = 0;
  host::Time length = 0;
  friend bool operator==(const Note&, const Note&) = default;
};

// The frequency of note `semitone` (0 = C ... 11 = B) in `octave`.
double note_frequency(SoundFlavour flavour, int octave, int semitone);

// The entries of a music string; throws RuntimeError 5 for anything it
// does not know, a number out of range or a missing one, and for a sharp
// or flat that leaves the octave.
std::vector<Note> parse_music(std::string_view text, MusicSettings& settings, SoundFlavour flavour);

// A tone of `ticks` clock ticks, in the flavour's own unit of time.
host::Time tone_length(SoundFlavour flavour, double ticks);

}  // namespace console
