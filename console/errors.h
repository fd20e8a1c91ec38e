// The three ways a program's flow ends other than by running to its end.
#pragma once

#include <stdexcept>
#include <string>

namespace console {

// Error numbers of the run-time error report.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kIndexOutsideTable = 9;
inline constexpr int kBadChannel = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;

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
