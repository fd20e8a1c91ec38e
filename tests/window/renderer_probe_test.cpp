// The window's presenter is decided by a copy of the program that asks
// SDL for a renderer, so that a window drawn on the CPU never has an
// OpenGL driver (Mesa's software one brings LLVM, some 50 MB) in it. The
// copy's answer as it is printed and read; the copy in a real window is
// renderer_window_test.cpp's.
#include "console/host/window/renderer_probe.h"

#include <gtest/gtest.h>

#include <optional>

namespace console::host {
namespace {

TEST(RendererProbe, ItsAnswerIsTwoLinesWithARendererNamed) {
  const RendererNames names{"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"};
  EXPECT_EQ(read_printed(printed(names)), names);
  EXPECT_EQ(read_printed("software\n\n"), (RendererNames{"software", ""}));
  for (const char* broken :
       {"", "opengl", "opengl\n", "opengl\nllvmpipe", "\nllvmpipe\n", "opengl\nllvmpipe\nmore\n"})
    EXPECT_EQ(read_printed(broken), std::nullopt) << broken;
}

}  // namespace
}  // namespace console::host
