// The desktop's tools a window test drives the real window with: whether a
// display and a tool are there, and what a shell command prints.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kravit_test {

inline bool have_display() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

inline bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints, whole.
inline std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> chunk;
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), p)) > 0;)
      out.append(chunk.data(), n);
    ::pclose(p);
  }
  return out;
}

// The same without the line ends it closes with.
inline std::string output_line_of(const std::string& command) {
  std::string out = output_of(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace kravit_test
