/*
 * Turns a copied frame into a new PNG file on a worker thread and holds the result until it is
 * collected. take claims the single slot through busy_ and starts save, which finds the folder,
 * has save_screenshot write the file, and stores the path or the error text in outcome_. The mutex
 * guards busy_ and outcome_, which both threads touch; done_ then signals that outcome has
 * something to hand over.
 */
#include "screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "../png/png_writer.h"

namespace console::host {

namespace fs = std::filesystem;

namespace {
// More files of one second than anyone takes; past them the folder is
// taken to be in a state of its own.
constexpr int kMostAttempts = 1000;

std::string system_error(int error) {
  return std::error_code(error, std::generic_category()).message();
}
}  // namespace

// tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give "2026-12"; attempt 1 adds no
// suffix.
std::string screenshot_name(const std::tm& t, int attempt) {
  std::array<char, 64> name{};
  std::snprintf(name.data(), name.size(), "kravit-%04d-%02d-%02d-%02d-%02d-%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string result = name.data();
  // Appended piece by piece: GCC 12 takes "-" + to_string() for an
  // overlapping copy.
  if (attempt > 1) {
    result += '-';
    result += std::to_string(attempt);
  }
  result += ".png";
  return result;
}

fs::path save_screenshot(const FrameCopy& frame, const fs::path& folder, const fs::path& home,
                         const std::tm& local_time) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw std::runtime_error("cannot make " + shown_path(folder, home) + ": " + error.message());
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    const fs::path path = folder / screenshot_name(local_time, attempt);
    // O_EXCL makes the check and the creation one step: a name already taken fails with EEXIST,
    // and the next attempt number is tried.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    const std::string shown = shown_path(path, home);
    if (fd < 0) throw std::runtime_error("cannot write " + shown + ": " + system_error(errno));
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
      // Kept first, since close and unlink may overwrite errno.
      const int why = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw std::runtime_error("cannot write " + shown + ": " + system_error(why));
    }
    const Frame picture{frame.is_graphics() ? frame.width : 0,
                        frame.is_graphics() ? frame.height : 0,
                        frame.is_graphics() ? std::span<const std::uint8_t>(frame.pixels)
                                            : std::span<const std::uint8_t>(),
                        frame.palette,
                        {}};
    try {
      // Cleared so that an old error is not added to the message below; if it is still 0 there,
      // the exception's text stands alone.
      errno = 0;
      write_png(file, picture, shown);
    } catch (const std::runtime_error& e) {
      const int why = errno;
      std::fclose(file);
      ::unlink(path.c_str());
      throw std::runtime_error(why != 0 ? std::string(e.what()) + ": " + system_error(why)
                                        : e.what());
    }
    // Buffered bytes may reach the disk only here, so a full disk can show up this late; the
    // incomplete file is then removed.
    if (std::fclose(file) != 0) {
      const int why = errno;
      ::unlink(path.c_str());
      throw std::runtime_error("cannot write " + shown + ": " + system_error(why));
    }
    return path;
  }
  throw std::runtime_error("cannot write " + shown_path(folder, home) +
                           ": too many screenshots of one second");
}

// Waits for a running save, which uses these members; destroying a joinable std::thread would also
// end the program.
Screenshots::~Screenshots() {
  if (worker_.joinable()) worker_.join();
}

bool Screenshots::take(FrameCopy frame) {
  {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    busy_ = true;
  }
  // The one before has ended (it is not busy): its thread only returns.
  if (worker_.joinable()) worker_.join();
  // The time is read here, so the file is named after the request, not after when the worker gets
  // to run.
  worker_ =
      std::thread(&Screenshots::save, this, std::move(frame), std::chrono::system_clock::now());
  return true;
}

std::optional<Screenshots::Outcome> Screenshots::outcome() {
  std::lock_guard lock(mutex_);
  return std::exchange(outcome_, std::nullopt);
}

void Screenshots::save(FrameCopy frame, std::chrono::system_clock::time_point at) {
  Outcome outcome;
  try {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    const fs::path& home = home_;
    const auto printed = xdg_pictures_folder();
    const auto folder =
        pictures_folder(printed ? std::optional<std::string_view>(*printed) : std::nullopt, home);
    if (!folder) throw std::runtime_error("no home folder to save it in");
    outcome = {true, shown_path(save_screenshot(frame, *folder, home, local), home)};
  } catch (const std::exception& e) {
    outcome = {false, e.what()};
  }
  {
    // Result and free slot appear together; the lock is released before done_, which may therefore
    // call outcome.
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    busy_ = false;
  }
  done_();
}

}  // namespace console::host
