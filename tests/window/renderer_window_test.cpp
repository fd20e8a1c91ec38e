// The renderer asked of a copy of the program, and OpenGL mapped only
// where the window draws through it: in a real window (the copy's printed
// answer is renderer_probe_test.cpp's).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/host/window/presenter.h"
#include "console/host/window/renderer_probe.h"
#include "console/host/window/window_host.h"
#include "support/test_files.h"

namespace console::host {
namespace {

// The OpenGL libraries this process has mapped, by their file names.
std::set<std::string> gl_libraries_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    for (const char* gl : {"libGL.", "libGLX", "libEGL", "libGLES", "libLLVM", "libgallium"})
      if (name.starts_with(gl)) found.insert(name);
    if (name.find("_dri.so") != std::string::npos) found.insert(name);
  }
  return found;
}

// Sets environment variables for one test and puts them back after it.
class ScopedVariables {
 public:
  ~ScopedVariables() {
    for (const auto& [name, old] : saved_)
      old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
  }
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? setenv(name, value, 1) : unsetenv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// The copy's answer is what this process would have found itself, and
// asking it maps no OpenGL here.
TEST(RendererProbe, ACopyAnswersAsThisProcessWouldWithoutLoadingOpenGl) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
  if (!gl_libraries_mapped().empty()) GTEST_SKIP() << "this process has OpenGL already";
  const std::optional<RendererNames> asked = probe_renderer(SDL_GetCurrentVideoDriver());
  EXPECT_EQ(listed(gl_libraries_mapped()), "");

  SDL_Window* window = SDL_CreateWindow("", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  const RendererNames here = names_of(renderer);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->sdl, here.sdl);
  EXPECT_EQ(asked->gl, here.gl);
}

// Asked for the CPU, or left to choose where OpenGL rasterises on the CPU
// (as under Xvfb), the window draws without any OpenGL mapped; drawn on the
// GPU it has it, which shows the check sees it. In this order: once mapped,
// a library stays.
TEST(WindowHost, MapsOpenGlOnlyWhenItDrawsThroughIt) {
  kravit_test::TemporaryDirectory home(std::filesystem::temp_directory_path() /
                                       "kravit-home-XXXXXX");
  ScopedVariables variables;
  variables.set("HOME", home.path().c_str());
  variables.set("XDG_CONFIG_HOME", nullptr);
  variables.set("SDL_AUDIODRIVER", "dummy");
  variables.set("KRAVIT_PRESENTER", nullptr);
  if (!gl_libraries_mapped().empty()) GTEST_SKIP() << "this process has OpenGL already";
  for (const char* presenter : {"cpu", "", "gpu"}) {
    SCOPED_TRACE(*presenter ? presenter : "left to choose");
    setenv("KRAVIT_PRESENTER", presenter, 1);
    std::unique_ptr<Host> host;
    try {
      host = make_window_host("KRAVIT", read_environment());
    } catch (const std::runtime_error& e) {
      GTEST_SKIP() << e.what();
    }
    bool gpu = std::string_view(presenter) == "gpu";
    if (!*presenter) {
      const auto names = probe_renderer(SDL_GetCurrentVideoDriver());
      gpu = !names || !is_software_rasteriser(names->sdl, names->gl);
    }
    host->run([&] {
      const std::vector<std::uint8_t> pixels(640 * 350, 1);
      host->present(
          {640, 350, pixels, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}, {}});
      host->wait(host->now() + kUnitsPerSecond / 4);
      host->restore_display();
      return 0;
    });
    host.reset();
    EXPECT_EQ(gl_libraries_mapped().empty(), !gpu) << listed(gl_libraries_mapped());
  }
}

}  // namespace
}  // namespace console::host
