// Screens as PNG files, the same bytes for the same screen every time.
#pragma once

#include <filesystem>

#include "../host.h"

namespace console::host {

// Writes the frame with its palette applied at its own size; throws
// std::runtime_error when the file cannot be written.
void write_png(const std::filesystem::path& path, const Frame& frame);

}  // namespace console::host
