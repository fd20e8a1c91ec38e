// Runs a program of the system headless with a script, in a directory of
// its own, and reads back its shots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kravit_test {

// The game first runs its title animation: a key pressed during the flight
// ends it as soon as the flight (480 ticks) is over.
inline constexpr const char* kSkipIntro = "key Space\nwait 481\n";
// The cat animation that follows a won game lasts 546 ticks.
inline constexpr const char* kSkipCat = "wait 550\n";

struct RunResult {
  int exit_status = -1;  // -1: did not exit normally
  std::string standard_error;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  std::uint32_t at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
  }
  friend bool operator==(const Image&, const Image&) = default;
};

class HeadlessRun {
 public:
  HeadlessRun();  // a fresh, empty working directory
  ~HeadlessRun();

  const std::filesystem::path& directory() const { return directory_; }
  RunResult run(const std::string& program, const std::string& script,
                const std::vector<std::pair<std::string, std::string>>& environment = {});
  Image shot(const std::string& name) const;
  std::string file_bytes(const std::string& name) const;

 private:
  std::filesystem::path directory_;
};

Image read_png(const std::filesystem::path& path);

}  // namespace kravit_test
