// Screens as PNG files, the same bytes for the same screen every time: the
// headless host's shots and the window's screenshots.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "../host.h"

namespace console::host {

// Writes the frame with its palette applied at its own size (the text
// state as a black 640 x 350); throws std::runtime_error when the file
// cannot be written.
void write_png(const std::filesystem::path& path, const Frame& frame);

// The same into a file already open for writing, which stays the caller's;
// `name` is what an error message calls it.
void write_png(std::FILE* file, const Frame& frame, std::string_view name);

}  // namespace console::host
