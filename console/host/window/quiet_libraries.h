// The libraries under SDL speak on standard error when a machine lacks
// what they look for (ALSA without a sound card, libwayland without
// XDG_RUNTIME_DIR, libpulse without a usable home), though the game goes
// on without it; the player should see only the game's own messages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "../kit/environment.h"

namespace console::host {

// ALSA's messages go nowhere: a sound card that is missing or fails is
// one the game plays silently without.
void keep_alsa_quiet();

// libpulse (SDL's sound, and ALSA's pulse plugin) logs its errors on
// standard error, even where it goes on without what failed: under a HOME
// that is relative, missing or not writable it cannot keep its cookie
// ("Failed to create secure directory", "Failed to get the home
// directory"), a dozen lines a run. They go to the system log instead,
// unless the player asked for them (any PULSE_LOG variable set). Sets the
// environment: before any thread starts, and before SDL starts its sound.
void keep_pulseaudio_quiet(const Environment& environment);

// The video drivers for SDL to try, in SDL's own order (`available`):
// without those nobody can see or type into (offscreen, dummy, evdev),
// and without Wayland where libwayland could not find a compositor and
// would say so (no XDG_RUNTIME_DIR, and WAYLAND_DISPLAY not a path of its
// own). Comma-separated, as SDL_VIDEODRIVER takes them; empty when none
// is left.
std::string video_drivers_to_try(std::span<const std::string_view> available,
                                 const char* wayland_display, const char* xdg_runtime_dir);

}  // namespace console::host
