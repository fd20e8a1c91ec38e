// The window host's colour log (KRAVIT_FRAME_COLOURS): a line for every
// new picture shown, its frame number and how many pixels of each of the
// 16 colours it has. Read whole, or waited on until the window has shown
// what a test needs, instead of sleeping a guess.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kravit_test {

struct Picture {
  long number = 0;
  std::array<long, 16> colours{};
};

// The pictures logged so far; a line still being written is left out.
inline std::vector<Picture> read_colour_log(const std::filesystem::path& path) {
  std::vector<Picture> pictures;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (in.eof()) break;  // no newline yet
    std::istringstream fields(line);
    Picture p;
    fields >> p.number;
    for (long& count : p.colours) fields >> count;
    if (fields) pictures.push_back(p);
  }
  return pictures;
}

// Waits until the log holds `count` pictures that `wanted` accepts; false
// when `within` passes first. Generous by default: a sanitizer's build is
// many times slower to open its window.
inline bool wait_for_pictures(
    const std::filesystem::path& path, std::size_t count,
    const std::function<bool(const Picture&)>& wanted = [](const Picture&) { return true; },
    std::chrono::milliseconds within = std::chrono::seconds(60)) {
  const auto give_up = std::chrono::steady_clock::now() + within;
  for (;;) {
    std::size_t seen = 0;
    for (const Picture& p : read_colour_log(path)) seen += wanted(p) ? 1 : 0;
    if (seen >= count) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace kravit_test
