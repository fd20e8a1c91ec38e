#include "renderer_probe.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "../kit/environment.h"
#include "child_output.h"

extern char** environ;

namespace console::host {

namespace {

// Set in the copy's environment only: it answers and ends before main.
constexpr std::string_view kProbeVariable = "KRAVIT_RENDERER_PROBE";
// A software OpenGL context takes a fraction of a second even on a busy
// machine; past this the window decides here, as it would without a copy.
constexpr std::chrono::milliseconds kTimeLimit{5000};
constexpr std::size_t kLongestAnswer = 1024;

// The OpenGL driver's own name for its renderer ("llvmpipe (LLVM 15.0.6,
// 256 bits)"), where SDL's renderer is OpenGL and its context current;
// empty otherwise.
std::string gl_renderer_name() {
  if (!SDL_GL_GetCurrentContext()) return {};
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// The copy's whole life: a hidden window like the real one, its renderer
// made as the window host makes it, the names printed.
[[noreturn]] void answer_probe() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(1);
  SDL_Window* window =
      SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window) _exit(1);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) _exit(1);
  const std::string answer = printed(names_of(renderer));
  const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() &&
                       std::fflush(stdout) == 0;
  // Nothing of the program runs, nor its exit handlers; the display
  // server frees the window.
  _exit(written ? 0 : 1);
}

// Before main, in every program that has a window host: the copy's
// environment is read here on its own, as nothing of the program is to run
// (the program's own reading is in its main).
[[maybe_unused]] const bool kAnsweredProbe = [] {
  if (read_environment().kravit_renderer_probe == "1") answer_probe();
  return false;
}();

}  // namespace

RendererNames names_of(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  return {info.name ? info.name : "", gl_renderer_name()};
}

std::string printed(const RendererNames& names) { return names.sdl + "\n" + names.gl + "\n"; }

std::optional<RendererNames> read_printed(std::string_view text) {
  const auto first = text.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('\n', first + 1);
  if (second == std::string_view::npos || second + 1 != text.size()) return std::nullopt;
  RendererNames names{std::string(text.substr(0, first)),
                      std::string(text.substr(first + 1, second - first - 1))};
  if (names.sdl.empty()) return std::nullopt;
  return names;
}

std::optional<RendererNames> probe_renderer(std::string_view video_driver) {
  std::vector<std::string> environment{std::string(kProbeVariable) + "=1"};
  if (!video_driver.empty()) environment.push_back("SDL_VIDEODRIVER=" + std::string(video_driver));
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view e = *entry;
    if (!e.starts_with(std::string(kProbeVariable) + "=") && !e.starts_with("SDL_VIDEODRIVER="))
      environment.emplace_back(e);
  }
  const auto answer = output_of({.path = "/proc/self/exe",
                                 .arguments = {},
                                 .environment = std::move(environment),
                                 .time_limit = kTimeLimit,
                                 .longest_output = kLongestAnswer});
  if (!answer) return std::nullopt;
  return read_printed(*answer);
}

}  // namespace console::host
