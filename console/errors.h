// The three ways a program's flow ends other than by running to its end.
#pragma once

#include <stdexcept>
#include <string>

namespace console {

// Error numbers of the run-time error report.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kIndexOutsideTable = 9;

// A failing console operation: ends the program with the error report.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int code)
      : std::runtime_error("Error " + std::to_string(code)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The user closed the window (or the headless script ended): the program
// stops at once.
class ProgramClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "closed"; }
};

// The program's own end, reached from anywhere in its flow.
class ProgramEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "ended"; }
};

}  // namespace console
