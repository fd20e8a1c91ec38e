// What a program of the system tells its entry about itself: its name, the
// sound it was built with, how it ends, and the programs it starts.
#pragma once

#include <span>
#include <string_view>

#include "host/host.h"
#include "music.h"

namespace console {

// How a program ends when its flow has run out (or after a run-time error,
// as far as the sound goes).
enum class EndPolicy {
  // The music still queued is heard to its end, then the palette the
  // program found is given back: the game, which the user started.
  hear_music_restore_palette,
  // The music is cut off at once and the screen left as it is, for the
  // program that launched this one: the animations.
  cut_music_leave_screen,
};

struct ProgramDescription {
  // The window's title and the name its messages start with.
  std::string_view name = "";
  SoundFlavour sound = SoundFlavour::game;
  EndPolicy end = EndPolicy::hear_music_restore_palette;
  // The programs it starts by DOS name that were installed beside it.
  std::span<const host::Companion> companions = {};
  // The program the player starts takes --help, --version, --scaling,
  // --speech and --no-speech; the others take no argument at all.
  bool player_options = false;
};

// One of the animations the game runs: their sound, the music cut off at
// the end and the screen left to the caller; they start no program.
constexpr ProgramDescription animation_program(std::string_view name) {
  return {.name = name, .sound = SoundFlavour::animation, .end = EndPolicy::cut_music_leave_screen};
}

}  // namespace console
