#include "quiet_libraries.h"

#include <alsa/asoundlib.h>

#include <array>
#include <cstdlib>

namespace console::host {

namespace {
void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

// The program links libasound itself, so that SDL's later dlopen of it
// finds this same library, handler and all.
void keep_alsa_quiet() { snd_lib_error_set_handler(&drop_alsa_message); }

void keep_pulseaudio_quiet(const Environment& environment) {
  // A player who asked libpulse for its log, at some level or somewhere,
  // gets it as asked.
  if (environment.pulse_log || environment.pulse_log_syslog || environment.pulse_log_journal)
    return;
  ::setenv("PULSE_LOG_SYSLOG", "1", 0);
}

std::string video_drivers_to_try(std::span<const std::string_view> available,
                                 const char* wayland_display, const char* xdg_runtime_dir) {
  constexpr std::array<std::string_view, 3> kUnseen = {"offscreen", "dummy", "evdev"};
  const bool wayland_reachable =
      (xdg_runtime_dir && *xdg_runtime_dir) || (wayland_display && *wayland_display == '/');
  std::string list;
  for (const std::string_view driver : available) {
    bool unseen = false;
    for (const std::string_view name : kUnseen) unseen = unseen || driver == name;
    if (unseen || (driver == "wayland" && !wayland_reachable)) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

}  // namespace console::host
