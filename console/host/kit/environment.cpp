/*
 * Copies a fixed list of process variables into an Environment, an optional string for each. A
 * table pairs a variable's name with a pointer to the member that holds it, and read_environment
 * walks that table once, so a new variable needs both a member and a row here; without the row the
 * member stays unset.
 */
#include "environment.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace console::host {

namespace {
using Field = std::optional<std::string> Environment::*;

// Constant, so that a reader before main (the renderer's probe) finds it
// filled in.
constexpr auto kVariables = std::to_array<std::pair<const char*, Field>>({
    {"KRAVIT_HOST", &Environment::kravit_host},
    {"KRAVIT_SCRIPT", &Environment::kravit_script},
    {"KRAVIT_CLOCK", &Environment::kravit_clock},
    {"KRAVIT_SOUND_LOG", &Environment::kravit_sound_log},
    {"KRAVIT_SPEECH_LOG", &Environment::kravit_speech_log},
    {"KRAVIT_FRAME_LOG", &Environment::kravit_frame_log},
    {"KRAVIT_FRAME_COLOURS", &Environment::kravit_frame_colours},
    {"KRAVIT_PRESENTER", &Environment::kravit_presenter},
    {"KRAVIT_SPEECHD_LIBRARY", &Environment::kravit_speechd_library},
    {"KRAVIT_SPEECH_HELPER", &Environment::kravit_speech_helper},
    {"KRAVIT_HOST_SOCKET", &Environment::kravit_host_socket},
    {"KRAVIT_RENDERER_PROBE", &Environment::kravit_renderer_probe},
    {"HOME", &Environment::home},
    {"XDG_CONFIG_HOME", &Environment::xdg_config_home},
    {"XDG_DATA_HOME", &Environment::xdg_data_home},
    {"XDG_RUNTIME_DIR", &Environment::xdg_runtime_dir},
    {"DBUS_SESSION_BUS_ADDRESS", &Environment::dbus_session_bus_address},
    {"WAYLAND_DISPLAY", &Environment::wayland_display},
    {"SDL_VIDEODRIVER", &Environment::sdl_videodriver},
    {"PATH", &Environment::path},
    {"PULSE_LOG", &Environment::pulse_log},
    {"PULSE_LOG_SYSLOG", &Environment::pulse_log_syslog},
    {"PULSE_LOG_JOURNAL", &Environment::pulse_log_journal},
});
}  // namespace

Environment read_environment() {
  Environment environment;
  // getenv gives null for an unset variable, which leaves the member without a value; HOME set to
  // nothing gives a member holding an empty string. The text is copied, so a later setenv does not
  // change it.
  for (const auto& [name, field] : kVariables)
    if (const char* value = std::getenv(name)) environment.*field = value;
  return environment;
}

}  // namespace console::host
