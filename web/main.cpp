// The three programs in one module for a web page: the game, and the two
// animations it runs in the same page. The page says which to start and
// whether a script plays it (the headless host's contract, for tests).
#include <cstdio>
#include <optional>
#include <string>

#include "cat_animation/cat.h"
#include "console/file_system.h"
#include "console/host/headless/headless_host.h"
#include "console/host/web/durable_files.h"
#include "console/host/web/web_host.h"
#include "console/program.h"
#include "game/game_program.h"
#include "game/menu.h"
#include "game/player_directory.h"
#include "title_animation/title.h"

extern "C" {
int kravit_web_option(const char* name, char* to, int size);
void kravit_web_shot(const char* name, const std::uint8_t* rgba, int width, int height);
void kravit_web_done(int status);
}

namespace {
using namespace console::host;

// Where the page's package puts the shipped city files, and where the
// player's own copies live.
constexpr const char* kShippedFiles = "/shipped";
constexpr const char* kPlayerDirectory = "/player";
constexpr const char* kSoundLog = "/sound.log";

std::optional<std::string> option(const char* name) {
  const int length = kravit_web_option(name, nullptr, 0);
  if (length < 0) return std::nullopt;
  std::string value(static_cast<std::size_t>(length) + 1, '\0');
  kravit_web_option(name, value.data(), static_cast<int>(value.size()));
  value.resize(static_cast<std::size_t>(length));
  return value;
}

void play_game() {
  game::enter_player_directory(kShippedFiles, kPlayerDirectory);
  game::run_game();
}

const ModuleProgram kPrograms[] = {
    {"kravit", &game::kProgram, play_game},
    {"start", &title::kProgram, title::title_animation},
    {"win", &cat::kProgram, cat::cat_animation},
};

const ModuleProgram* program_named(std::string_view name) {
  for (const ModuleProgram& program : kPrograms)
    if (program.file_name == name) return &program;
  return nullptr;
}

SoundLog sound_log(bool wanted) {
  if (!wanted) return SoundLog();
  std::FILE* file = std::fopen(kSoundLog, "w");
  return SoundLog(file);
}

ScriptOutlets page_outlets() {
  return {
      .shot =
          [](const std::filesystem::path& path, const Frame& frame) {
            Rgba image;
            to_rgba(frame, image);
            kravit_web_shot(path.c_str(), image.bytes.data(), image.width, image.height);
          },
      .launch = [](Host& host, std::string_view name,
                   std::span<const Companion> companions) {
        launch_in_module(host, kPrograms, name, companions);
      },
  };
}

// The headless host's script, clock and outlets in the page; the player's
// directory lasts as long as the page.
int run_script(const ModuleProgram& program, const std::string& script) {
  Time start = 12 * 3600 * kUnitsPerSecond;
  if (const auto clock = option("clock")) {
    const auto parsed = parse_time_of_day(*clock);
    if (!parsed) throw std::runtime_error("clock is \"" + *clock + "\"; it must be HH:MM:SS");
    start = *parsed;
  }
  static PageFileSystem files;
  console::use_file_system(&files);
  HeadlessHost host(parse_script(script), start, "", sound_log(true), page_outlets());
  return console::run_on_host(host, program.flow, *program.description);
}

// The player's directory in IndexedDB, every change stored as it is made.
int run_live(const ModuleProgram& program) {
  static DurableFileSystem durable;
  if (mount_player_directory(kPlayerDirectory)) console::use_file_system(&durable);
  WebHost host(program.description->name, kPrograms, sound_log(option("soundlog") == "1"));
  return console::run_on_host(host, program.flow, *program.description);
}
}  // namespace

int main() {
  int status = console::kExitHostFailure;
  try {
    const ModuleProgram* program = program_named(option("program").value_or("kravit"));
    if (!program) throw std::runtime_error("program must be kravit, start or win");
    if (const auto script = option("script"))
      status = run_script(*program, *script);
    else
      status = run_live(*program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "KRAVIT: %s\n", e.what());
  }
  std::fflush(nullptr);
  kravit_web_done(status);
  return status;
}
