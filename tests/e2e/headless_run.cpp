/*
 * Runs a program as a child process inside a temporary directory and collects what it leaves
 * there. run() writes the script, waits for the child and returns its exit status and standard
 * error; shot() and file_bytes() then read other files by name. The directory lives as long as the
 * object, so a second run finds the first one's files.
 */
#include "headless_run.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kravit_test {

HeadlessRun::HeadlessRun() {
  // mkdtemp writes the final name over the Xs, so this must be a writable array.
  char name[] = "/tmp/kravit-test-XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  directory_ = name;
}

HeadlessRun::~HeadlessRun() {
  // The error_code overload reports failure without throwing, which in a destructor would
  // terminate the tests.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

RunResult HeadlessRun::run(const std::string& program, const std::string& script,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  const auto script_path = directory_ / "script.txt";
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // fork.
  std::ofstream(script_path, std::ios::binary) << script;
  const auto error_path = directory_ / "stderr.txt";

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // _exit skips the destructors and exit handlers copied from the test process; 127 also marks a
    // failed exec below.
    if (chdir(directory_.c_str()) != 0) _exit(127);
    const int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    setenv("KRAVIT_HOST", "headless", 1);
    setenv("KRAVIT_SCRIPT", script_path.c_str(), 1);
    // Values inherited from the caller's shell are dropped first; the test's own settings come
    // last and so win.
    unsetenv("KRAVIT_CLOCK");
    unsetenv("KRAVIT_SOUND_LOG");
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standard_error = file_bytes("stderr.txt");
  return result;
}

std::string HeadlessRun::file_bytes(const std::string& name) const {
  std::ifstream in(directory_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Image HeadlessRun::shot(const std::string& name) const { return read_png(directory_ / name); }

Image read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path.string());
  image.format = PNG_FORMAT_RGB;
  Image out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, the layout Image::at indexes.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr))
    throw std::runtime_error("cannot decode " + path.string());
  return out;
}

}  // namespace kravit_test
