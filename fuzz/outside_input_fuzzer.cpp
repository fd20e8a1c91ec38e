// The inputs that reach a program from outside it, chosen by the first
// byte: a headless script driving a small program, a drawing string from
// any start point, what the launch protocol serves, and the window's
// remembered settings file.
// A refused script and error 5 are legal outcomes; a crash, undefined
// behaviour, a hang or a huge allocation are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/console_core.h"
#include "console/errors.h"
#include "console/host/headless/headless_host.h"
#include "console/host/headless/script.h"
#include "console/host/kit/window_config.h"
#include "console/program.h"
#include "fuzz/serve_input.h"

namespace {
using console::host::Command;
using console::host::HeadlessHost;

// Shots go to one file of a scratch directory, whatever the script names,
// and only a few of them: encoding a picture is slow.
constexpr int kMostShots = 2;
// Steps of the program below; each empty poll after another lets a tick
// pass, so a script of long waits still ends the run within these.
constexpr int kMostSteps = 300;

const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kravit-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return directory;
}

void remove_scratch_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_directory(), ignored);
}

// Like the menu: polls keys, draws a little, types, asks for a line, plays.
void small_program() {
  console::set_screen_mode(9);
  for (int step = 0; step < kMostSteps; ++step) {
    const std::string key = console::poll_key();
    if (key.empty()) {
      console::set_pixel(step * 7 % 640, step * 3 % 350, step % 16);
      continue;
    }
    switch (key[0]) {
      case '\r':
        console::clear_screen();
        break;
      case 'i':
        console::input_line("?", true);
        break;
      case 'm':
        console::play_music("T255L64CDEF");
        break;
      case 'd':
        console::run_drawing_string("C4R20D10L20U10");
        break;
      case '\0':
        console::move_cursor(1 + step % 25, 1 + step % 80);
        break;
      default:
        console::print_text(key);
    }
    console::timer_seconds();
  }
}

void run_script(std::string_view text) {
  std::vector<Command> script;
  try {
    script = console::host::parse_script(text);
  } catch (const std::runtime_error&) {
    return;  // a bad script: the host would not start
  }
  int shots = 0;
  std::vector<Command> kept;
  for (Command& command : script) {
    if (command.kind == Command::Kind::shot) {
      if (++shots > kMostShots) continue;
      command.path = "shot.png";
    }
    kept.push_back(std::move(command));
  }
  HeadlessHost host(std::move(kept), 0, scratch_directory());
  const int status = console::run_on_host(host, small_program);
  if (status != 0 && status != console::kExitRuntimeError) std::abort();
}

std::int32_t take32(const std::uint8_t* data) {
  std::uint32_t value = 0;
  std::memcpy(&value, data, sizeof value);
  return static_cast<std::int32_t>(value);
}

// Mode, x, y (anywhere, on the screen or far off it), then the string.
void run_drawing(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return;
  HeadlessHost host({}, 0, scratch_directory());
  console::Console console(host);
  console.set_screen_mode(data[0] & 1 ? 12 : 9);
  try {
    console.set_pixel(take32(data + 1), take32(data + 5));
  } catch (const console::RuntimeError& e) {
    if (e.code() != console::kIllegalFunctionCall) std::abort();
  }
  const console::Point before = console.last_point();
  const std::string_view commands(reinterpret_cast<const char*>(data + 9), size - 9);
  try {
    console.run_drawing_string(commands);
  } catch (const console::RuntimeError& e) {
    if (e.code() != console::kIllegalFunctionCall) std::abort();
    // A refused string leaves the pen where it was.
    if (console.last_point().x != before.x || console.last_point().y != before.y) std::abort();
  }
}
// Whatever the file holds: problems said printably, and the values of the
// lines understood, which written out read back the same.
void read_window_config(std::string_view text) {
  using console::host::parse_window_config;
  const auto reading = parse_window_config(text);
  for (const std::string& problem : reading.problems)
    for (const char c : problem)
      if (c < 0x20 || c > 0x7E) std::abort();
  const auto again = parse_window_config(console::host::format_window_config(reading.config));
  if (!again.problems.empty() || !(again.config == reading.config)) std::abort();
}
}  // namespace

// The scratch directory is made before its removal is registered, so that
// it is removed at the end of the run before it is destroyed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch_directory();
  std::atexit(remove_scratch_directory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* rest = data + 1;
  const std::size_t rest_size = size - 1;
  switch (data[0] % 4) {
    case 0:
      run_script(std::string_view(reinterpret_cast<const char*>(rest), rest_size));
      break;
    case 1:
      run_drawing(rest, rest_size);
      break;
    case 2:
      fuzz_serve_input(rest, rest_size);
      break;
    case 3:
      read_window_config(std::string_view(reinterpret_cast<const char*>(rest), rest_size));
      break;
  }
  return 0;
}
