#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../kit/shown_frame.h"

namespace console::host {

namespace {
// A frame whose pixels do not fill it would be read and written past.
bool whole_frame(const Frame& frame) {
  return frame.width == 0 ||
         (frame.width > 0 && frame.height > 0 &&
          frame.pixels.size() == std::size_t(frame.width) * std::size_t(frame.height));
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng's part, which returns by longjmp on failure: nothing here is
// changed after the setjmp.
void encode(std::FILE* file, std::vector<png_bytep>& rows, png_uint_32 width,
            std::string_view name) {
  const auto height = static_cast<png_uint_32>(rows.size());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("out of memory writing " + std::string(name));
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + std::string(name));
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
}
}  // namespace

void write_png(std::FILE* file, const Frame& frame, std::string_view name) {
  const std::string failure = "cannot write " + std::string(name);
  if (!whole_frame(frame)) throw std::runtime_error(failure + ": not a whole frame");
  ShownFrame rgb;
  show_frame(frame, 3, rgb);
  const int width = rgb.width, height = rgb.height;

  // Everything that may throw comes before libpng's structures, which only
  // png_destroy_write_struct frees.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = &rgb.bytes[static_cast<std::size_t>(y) * width * 3];
  encode(file, rows, static_cast<png_uint_32>(width), name);
  if (std::fflush(file) != 0 || std::ferror(file)) throw std::runtime_error(failure);
}

void write_png(const std::filesystem::path& path, const Frame& frame) {
  // A frame that cannot be written leaves no file behind.
  if (!whole_frame(frame))
    throw std::runtime_error("cannot write " + path.string() + ": not a whole frame");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path.string());
  write_png(file.get(), frame, path.string());
}

}  // namespace console::host
