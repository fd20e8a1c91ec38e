// The three programs in one module for a web page: the game, and the two
// animations it runs in the same page. The page says which to start and
// whether a script plays it (the headless host's contract, for tests).
#include <emscripten.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cstdio>
#include <optional>
#include <string>

#include "cat_animation/cat.h"
#include "console/errors.h"
#include "console/file_names.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/host/headless/headless_host.h"
#include "console/host/web/web_host.h"
#include "console/host/web_files/durable_files.h"
#include "console/program.h"
#include "game/city_import.h"
#include "game/game_program.h"
#include "game/letter_rule.h"
#include "game/menu.h"
#include "game/player_directory.h"
#include "title_animation/title.h"
#include "web/module_programs.h"

extern "C" {
int kravit_web_option(const char* name, char* to, int size);
int kravit_web_next_event(int* kind, char* code, int code_size, char* text, int text_size,
                          int* modifiers, int* repeat);
void kravit_web_wait(int ms);
int kravit_web_import_size();
void kravit_web_import_take(char* to);
void kravit_web_import_done(int fault, int line, int added, int listed);
int kravit_web_refresh_if_stale(const char* path);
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
constexpr const char* kSpeechLog = "/speech.log";

std::optional<std::string> option(const char* name) {
  const int length = kravit_web_option(name, nullptr, 0);
  if (length < 0) return std::nullopt;
  std::string value(static_cast<std::size_t>(length) + 1, '\0');
  kravit_web_option(name, value.data(), static_cast<int>(value.size()));
  value.resize(static_cast<std::size_t>(length));
  return value;
}

// The player's files in IndexedDB, when the browser gave them.
DurableFileSystem* durable_files = nullptr;
// The cities may be imported once the player's directory is the current one.
bool player_directory_entered = false;

void play_game() {
  {
    // The shipped files go to IndexedDB in one store, not one a call.
    DeferredStores copying(durable_files);
    game::enter_player_directory(kShippedFiles, kPlayerDirectory);
  }
  player_directory_entered = true;
  game::run_game();
}

// An import's changes to the player's files stored together, in one
// IndexedDB transaction when its scope ends: all of them or none, also
// when the tab is closed meanwhile. The site's lock is held throughout, so
// no other tab stores a letter file between its reading and the store;
// each one another tab stored before is read fresh first.
class ImportStores {
 public:
  ImportStores() {
    if (!durable_files) return;
    console::FileSystem& sys = console::file_system();
    const std::string directory = std::string(kPlayerDirectory) + "/";
    fd_ = sys.open((directory + "letter.dat").c_str(), O_RDONLY | O_CLOEXEC, 0);
    // Takes the lock and reads letter.dat fresh; the changes made under it
    // wait for its release.
    if (fd_ < 0 || sys.flock(fd_, LOCK_EX) != 0) return;
    locked_ = true;
    for (const game::LetterBlock& block : game::letter_blocks)
      if (const auto name = console::host_file_name(game::letter_file_name(block.letter)))
        kravit_web_refresh_if_stale((directory + *name).c_str());
  }
  ~ImportStores() {
    console::FileSystem& sys = console::file_system();
    if (locked_) sys.flock(fd_, LOCK_UN);
    if (fd_ >= 0) sys.close(fd_);
  }
  ImportStores(const ImportStores&) = delete;
  ImportStores& operator=(const ImportStores&) = delete;

 private:
  int fd_ = -1;
  bool locked_ = false;
};

// The page's oldest import request, answered: the cities of its text added
// by the game's rules, on text files of their own, the game's channels
// untouched.
void serve_import() {
  const int size = kravit_web_import_size();
  if (size < 0) return;
  if (!player_directory_entered) return kravit_web_import_done(-1, 0, 0, 0);
  std::string text(static_cast<std::size_t>(size), '\0');
  kravit_web_import_take(text.data());
  game::ImportResult r;
  try {
    // Stored (or refused) before the page is told.
    ImportStores together;
    console::TextFiles files;
    game::PlainListFiles lists(files);
    r = game::import_cities(lists, text);
  } catch (const console::RuntimeError&) {
    return kravit_web_import_done(-2, 0, 0, 0);
  }
  kravit_web_import_done(static_cast<int>(r.fault), r.line, r.added, r.listed);
}

// After the program's end the page may still import cities.
[[noreturn]] void serve_page_requests() {
  char code[32];
  char text[64];
  int kind = 0, modifiers = 0, repeat = 0;
  for (;;) {
    while (kravit_web_next_event(&kind, code, sizeof code, text, sizeof text, &modifiers, &repeat))
      if (kind == 5) serve_import();
    kravit_web_wait(-1);
  }
}

const ModuleProgram kPrograms[] = {
    {"kravit", &game::kProgram, play_game},
    {"start", &title::kProgram, title::title_animation},
    {"win", &cat::kProgram, cat::cat_animation},
};

void launch_module_program(Host& host, std::string_view name,
                           std::span<const Companion> companions) {
  launch_in_module(host, kPrograms, name, companions);
}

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

// The spoken lines in the page's memory, as KRAVIT_SPEECH_LOG has them.
SpeechLog speech_log(bool wanted) {
  if (!wanted) return SpeechLog();
  return SpeechLog(std::fopen(kSpeechLog, "w"));
}

// A script runs on the page's own thread, which answers nothing while it
// does: it gives the page a turn once this long has passed since the last.
constexpr double kLongestRunWithoutTurnMs = 10;

ScriptOutlets page_outlets() {
  return {
      .shot =
          [](const std::filesystem::path& path, const Frame& frame) {
            Rgba image;
            to_rgba(frame, image);
            kravit_web_shot(path.c_str(), image.bytes.data(), image.width, image.height);
          },
      .launch = launch_module_program,
      .let_host_run =
          [turn_at = emscripten_get_now()]() mutable {
            if (emscripten_get_now() - turn_at < kLongestRunWithoutTurnMs) return;
            kravit_web_wait(0);
            turn_at = emscripten_get_now();
          },
  };
}

// The headless host's script, clock and outlets in the page; the player's
// directory lasts as long as the page.
int run_script(const ModuleProgram& program, const std::string& script) {
  const Time start = script_time_of_day(option("clock"), "clock");
  static PageFileSystem files;
  console::use_file_system(&files);
  HeadlessHost host(parse_script(script), start, "", sound_log(true), page_outlets(),
                    speech_log(true));
  return console::run_on_host(host, program.flow, *program.description);
}

// The player's directory in IndexedDB, every change stored as it is made;
// where the browser keeps nothing, the page's own for the visit.
int run_live(const ModuleProgram& program) {
  static DurableFileSystem durable;
  static PageFileSystem for_the_visit;
  if (durable.mount(kPlayerDirectory)) {
    console::use_file_system(&durable);
    durable_files = &durable;
  } else {
    console::use_file_system(&for_the_visit);
  }
  WebHost host(program.description->name, launch_module_program,
               sound_log(option("soundlog") == "1"), speech_log(option("speechlog") == "1"));
  host.on_page_request(serve_import);
  return console::run_on_host(host, program.flow, *program.description);
}
}  // namespace

int main() {
  int status = console::kExitHostFailure;
  bool live = false;
  try {
    const ModuleProgram* program = program_named(option("program").value_or("kravit"));
    if (!program) throw std::runtime_error("program must be kravit, start or win");
    if (const auto script = option("script")) {
      status = run_script(*program, *script);
    } else {
      live = true;
      status = run_live(*program);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kravit: %s\n", e.what());
  }
  std::fflush(nullptr);
  kravit_web_done(status);
  if (live) serve_page_requests();
  return status;
}
