// The process environment as the programs read it: taken once, at the
// program's start, and handed to whatever needs a variable. Nothing else
// asks the C library; what is set for a launched program goes into that
// program's own environment.
#pragma once

#include <optional>
#include <string>

namespace console::host {

// Each variable as it was set (empty when set to nothing), or nothing when
// unset. Named as the variables are, in lower case.
struct Environment {
  // Our own.
  std::optional<std::string> kravit_host;       // which host: window, headless
  std::optional<std::string> kravit_script;     // the headless host's script file
  std::optional<std::string> kravit_clock;      // the headless host's time of day
  std::optional<std::string> kravit_sound_log;  // the recording's files
  std::optional<std::string> kravit_speech_log;
  std::optional<std::string> kravit_frame_log;
  std::optional<std::string> kravit_frame_colours;
  std::optional<std::string> kravit_presenter;        // the window's way of drawing
  std::optional<std::string> kravit_speechd_library;  // speech-dispatcher's stand-in
  std::optional<std::string> kravit_speech_helper;    // kravit-speech elsewhere than beside us
  std::optional<std::string> kravit_host_socket;      // a launched program's host
  std::optional<std::string> kravit_renderer_probe;   // the window's renderer, asked of a copy
  // The system's.
  std::optional<std::string> home;
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> xdg_runtime_dir;
  std::optional<std::string> dbus_session_bus_address;
  std::optional<std::string> wayland_display;
  std::optional<std::string> sdl_videodriver;
  std::optional<std::string> path;
  // A player's own choice of libpulse's log, which the window leaves alone.
  std::optional<std::string> pulse_log;
  std::optional<std::string> pulse_log_syslog;
  std::optional<std::string> pulse_log_journal;
};

// The variables as the process has them now.
Environment read_environment();

// The value as the C library would give it: null when unset.
inline const char* c_string(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

// Set and not empty.
inline bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace console::host
