// What a program makes of its arguments. The game the player starts takes
// --help, --version, --scaling, --speech and --no-speech; the programs it
// launches take none (it starts them with none).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scaling_mode.h"

namespace console::host {

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  std::optional<Scaling> scaling;             // for this run, over the remembered one
  std::optional<bool> speech = std::nullopt;  // on or off, and remembered; else the window's
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// The arguments after the program's name. `player_options` for the game;
// without them any argument is a usage error.
CommandLine parse_command_line(std::span<const std::string_view> arguments, bool player_options);

// One line for standard error: "usage: kravit [--help | ...]".
std::string usage_line(std::string_view program, bool player_options);
// What --help prints: the usage, the options, the window's keys and where
// the window's settings are kept.
std::string help_text(std::string_view program);
// What --version prints: "kravit 0.1.0".
std::string version_line();

}  // namespace console::host
