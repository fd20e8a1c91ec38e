// A shot of a frame whose size does not match its pixels, as a host given
// unchecked values could pass: refused as a file that cannot be written,
// with nothing of libpng's left allocated (the leak check of the sanitised
// build sees that).
#include "console/host/png/png_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>

#include "support/test_files.h"

namespace console::host {
namespace {

TEST(PngOfABrokenFrame, IsRefusedAsUnwritable) {
  const kravit_test::TemporaryDirectory dir(std::filesystem::temp_directory_path() /
                                            "kravit-png-XXXXXX");
  const auto path = dir.path() / "broken.png";
  const std::array<std::uint8_t, 1> pixel{0};
  Frame frame;
  frame.width = frame.height = -1;  // 0xFFFFFFFF each, as sent
  frame.pixels = pixel;
  EXPECT_THROW(write_png(path, frame), std::runtime_error);
}

}  // namespace
}  // namespace console::host
