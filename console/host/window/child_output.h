// What a short-lived child program prints, with bounds on how long it may
// take and how much it may print, so that no helper can hold the window.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace console::host {

struct ChildProgram {
  std::string path;                    // searched for on PATH when it has no slash
  std::vector<std::string> arguments;  // after the program's own name
  // The child's whole environment; nothing: this process's.
  std::optional<std::vector<std::string>> environment;
  std::chrono::milliseconds time_limit;
  std::size_t longest_output;
};

// Its standard output once it has ended with status 0, run without a shell,
// its input and standard error on /dev/null, in a process group of its own.
// Nothing when it cannot be started, fails, prints more than its longest,
// or has not ended within its time: it is then killed, with whatever it
// started, and reaped.
std::optional<std::string> output_of(const ChildProgram& program);

}  // namespace console::host
