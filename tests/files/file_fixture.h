// What the file tests share: a fresh working directory for each test, whole
// files written and read back, the error number of a failing operation, and
// a forked child for what must not touch the test process (resource limits,
// another user, parallel writers).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "console/errors.h"

namespace kravit_test {

// Makes <tmp>/kravit-files-XXXXXX/work the current directory for its
// lifetime; the parent stays empty, so a name that escapes upwards shows.
class WorkingDirectory {
 public:
  WorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kravit-files-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    parent_ = pattern;
    std::filesystem::create_directory(parent_ / "work");
    std::filesystem::current_path(parent_ / "work");
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(parent_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  std::filesystem::path path() const { return parent_ / "work"; }
  const std::filesystem::path& parent() const { return parent_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path parent_;
};

// `name` is a host (UTF-8) name relative to the current directory.
inline void write_file(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string file_bytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in `directory`, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The error number `f` fails with, or 0 when it does not fail.
template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const console::RuntimeError& e) {
    return e.code();
  }
  return 0;
}

// Runs `f` in a child process and returns its exit status: what `f`
// returns, the number of a RuntimeError that escapes it, 255 for anything
// else, 254 when the child died of a signal.
template <typename F>
int in_child(F&& f) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int status = 255;
    try {
      status = f();
    } catch (const console::RuntimeError& e) {
      status = e.code();
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

}  // namespace kravit_test
