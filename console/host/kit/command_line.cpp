/*
 * Turns the words after the program's name into one CommandLine value, and builds the usage, help
 * and version texts. The parser prints nothing and ends nothing: it only reports an action with
 * the settings it read. Options may come in any order, but one bad word anywhere makes the whole
 * line a usage error. The help text opens with the same usage line and takes its list of keys from
 * window_keys_text.
 */
#include "command_line.h"

#include "window_keys.h"

namespace console::host {

namespace {
constexpr std::string_view kScalingOption = "--scaling";
}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> arguments, bool player_options) {
  CommandLine line;
  // Returned instead of the half-filled line, so a usage error carries no scaling or speech from
  // the arguments before it.
  const CommandLine wrong{.action = CommandLine::Action::usage_error, .scaling = {}, .speech = {}};
  if (!player_options) return arguments.empty() ? line : wrong;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::optional<Scaling> scaling;
    if (argument == "--help" || argument == "--version") {
      // The first of them is the one answered.
      if (line.action == CommandLine::Action::run)
        line.action =
            argument == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
      // Reading goes on after --help, so "--help --bogus" is still a usage error.
      continue;
    }
    if (argument == "--speech" || argument == "--no-speech") {
      line.speech = argument == "--speech";  // the last one given counts
      continue;
    }
    if (argument == kScalingOption) {
      // The mode is the next word whatever it looks like, so "--scaling --help" tries "--help" as
      // a mode; "--scaling" as the last word has none and is refused.
      if (++i == arguments.size()) return wrong;
      scaling = scaling_named(arguments[i]);
    } else if (argument.starts_with(kScalingOption) && argument[kScalingOption.size()] == '=') {
      scaling = scaling_named(argument.substr(kScalingOption.size() + 1));
    }
    // A word that matches no option sets no scaling, so it is refused here too.
    if (!scaling) return wrong;
    line.scaling = scaling;  // the last one given counts
  }
  return line;
}

std::string usage_line(std::string_view program, bool player_options) {
  std::string line = "usage: " + std::string(program);
  if (player_options)
    line +=
        " [--help | --version | --scaling=sharp|pixel-perfect|smooth|crt] [--speech | --no-speech]";
  return line;
}

std::string help_text(std::string_view program) {
  return usage_line(program, true) +
         "\n"
         "A Russian city-naming game with the look and sound of its DOS original.\n"
         "\n"
         "  --help             print this and end\n"
         "  --version          print the version and end\n"
         "  --speech           read the game out through speech-dispatcher, from now on\n"
         "                       (Ctrl+F9 turns it off; on by itself where a screen reader runs)\n"
         "  --no-speech        no speech, from now on, though a screen reader runs\n"
         "  --scaling=MODE     how the window shows the screen, for this run:\n"
         "                       sharp          whole pixels, then smoothed to fill 4:3 (default)\n"
         "                       pixel-perfect  whole multiples only, black around them\n"
         "                       smooth         one smooth stretch to fill 4:3\n"
         "                       crt            sharp, with a tube's scanlines\n"
         "\n" +
         window_keys_text(76) +
         "\n"
         "The window's size, full screen, scaling and speech are remembered in\n"
         "$XDG_CONFIG_HOME/kravit/window.conf (else ~/.config/kravit/window.conf).\n";
}

// KRAVIT_VERSION has to be a string literal, since the compiler joins the two.
std::string version_line() { return "kravit " KRAVIT_VERSION; }

}  // namespace console::host
