// Print Screen: the screen as the program drew it, at the mode's own size
// and in its exact EGA colours, saved as a PNG into the player's pictures
// folder under the date and time, never over a file already there. The
// writing runs on a thread of its own, so the window does not wait for it.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "user_folders.h"
#include "window_picture.h"

namespace console::host {

// "kravit-2026-12-22-08-15-03.png"; from the second attempt on "-2", "-3"
// before the ".png".
std::string screenshot_name(const std::tm& local_time, int attempt);

// Saves the frame as a new file in `folder` (made when missing) and returns
// its path; throws std::runtime_error saying what failed, naming files as
// `shown_path` does.
std::filesystem::path save_screenshot(const FrameCopy& frame, const std::filesystem::path& folder,
                                      const std::filesystem::path& home, const std::tm& local_time);

// One screenshot at a time, written on a thread of its own into the
// pictures folder of the user whose home folder is `home`; `done` is called
// on that thread when its outcome can be taken.
class Screenshots {
 public:
  struct Outcome {
    bool saved = false;
    std::string text;  // the file as shown, or what failed
  };

  Screenshots(std::filesystem::path home, std::function<void()> done)
      : home_(std::move(home)), done_(std::move(done)) {}
  ~Screenshots();
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  // Starts saving the frame taken now; false while another is being saved.
  bool take(FrameCopy frame);
  // The outcome of the last one, once (nothing before it has ended).
  std::optional<Outcome> outcome();

 private:
  void save(FrameCopy frame, std::chrono::system_clock::time_point at);

  const std::filesystem::path home_;
  std::function<void()> done_;
  std::thread worker_;
  std::mutex mutex_;
  bool busy_ = false;
  std::optional<Outcome> outcome_;
};

}  // namespace console::host
