// What the file tests share: a fresh working directory for each test, whole
// files written and read back, the error number of a failing operation, and
// a forked child for what must not touch the test process (resource limits,
// another user, parallel writers).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console/errors.h"
#include "console/files.h"
#include "support/runtime_errors.h"
#include "support/test_files.h"

namespace kravit_test {

// Makes <tmp>/kravit-files-XXXXXX/work the current directory for its
// lifetime; the parent stays empty, so a name that escapes upwards shows.
class WorkingDirectory {
 public:
  WorkingDirectory()
      : previous_(std::filesystem::current_path()),
        parent_(std::filesystem::temp_directory_path() / "kravit-files-XXXXXX") {
    std::filesystem::create_directory(path());
    std::filesystem::current_path(path());
  }
  // Leaves the directory before parent_ removes it.
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  std::filesystem::path path() const { return parent() / "work"; }
  const std::filesystem::path& parent() const { return parent_.path(); }

 private:
  std::filesystem::path previous_;
  TemporaryDirectory parent_;
};

// Text files on channels, in a fresh working directory.
class FilesTest : public ::testing::Test {
 protected:
  WorkingDirectory dir_;
  console::TextFiles files_;
};

// The names in `directory`, sorted.
inline std::vector<std::string> entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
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
