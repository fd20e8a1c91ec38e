// A shot of a frame whose size does not match its pixels, as a host given
// unchecked values could pass: refused as a file that cannot be written,
// with nothing of libpng's left allocated (the leak check of the sanitised
// build sees that).
#include "console/host/png_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>

namespace console::host {
namespace {

TEST(PngOfABrokenFrame, IsRefusedAsUnwritable) {
  const auto path = std::filesystem::temp_directory_path() / "png_writer_test.png";
  const std::array<std::uint8_t, 1> pixel{0};
  Frame frame;
  frame.width = frame.height = -1;  // 0xFFFFFFFF each, as sent
  frame.pixels = pixel;
  EXPECT_THROW(write_png(path, frame), std::runtime_error);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace console::host
