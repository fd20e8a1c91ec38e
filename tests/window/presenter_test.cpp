// Which way the window's picture is made: where OpenGL rasterises on the
// CPU the picture is made on the CPU directly.
#include "console/host/window/presenter.h"

#include <gtest/gtest.h>

namespace console::host {
namespace {

// SDL's name "software" settles it without a GL string; otherwise the GL string decides. LLVM
// appears in both the llvmpipe and the radeonsi row, so that word alone must not count as
// software. An empty GL string is taken as hardware.
TEST(Presenter, SoftwareRasterisersAreKnownByName) {
  struct Case {
    const char* sdl;
    const char* gl;
    bool software;
  };
  const Case cases[] = {
      {"software", "", true},
      {"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"opengl", "softpipe", true},
      {"opengl", "Mesa DRI swrast", true},
      {"opengles2", "Software Rasterizer", true},
      {"opengl", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"opengl", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_software_rasteriser(c.sdl, c.gl), c.software) << c.sdl << " / " << c.gl;
}

// Unset and empty both leave the choice to the renderer. Names match by exact case, and an unknown
// one gives nullopt, which the caller can tell from by_renderer.
TEST(Presenter, AskedByTheEnvironment) {
  EXPECT_EQ(presenter_asked(nullptr), PresenterChoice::by_renderer);
  EXPECT_EQ(presenter_asked(""), PresenterChoice::by_renderer);
  EXPECT_EQ(presenter_asked("cpu"), PresenterChoice::cpu);
  EXPECT_EQ(presenter_asked("gpu"), PresenterChoice::gpu);
  EXPECT_EQ(presenter_asked("GPU"), std::nullopt);
  EXPECT_EQ(presenter_asked("opengl"), std::nullopt);
}

}  // namespace
}  // namespace console::host
