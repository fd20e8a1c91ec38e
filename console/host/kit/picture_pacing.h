// The one rule for when a picture the program has drawn is shown, kept by
// every host that shows pictures as they are drawn (the window, the page,
// and a launched program sending its pictures to its caller): at once when
// the program waits, hands the display back or launches another; while it
// draws without waiting, at a drawing call once an interval has passed
// since the first change not yet shown. So a step that draws and then
// waits shows exactly one picture, whole, and a long burst of drawing
// costs one picture an interval, not one a drawing call.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace console::host {

class PicturePacing {
 public:
  using Clock = std::chrono::steady_clock;

  // Without an interval, pictures are shown only when the program waits.
  explicit PicturePacing(std::optional<Clock::duration> interval) : interval_(interval) {}

  // The program has changed the picture at `now`: true when it is to be
  // shown now (and so counts as shown).
  bool changed(Clock::time_point now);

  // The program is about to wait (or to hand the display over): true when
  // a change has not been shown yet (and so counts as shown now).
  bool waiting();

 private:
  std::optional<Clock::duration> interval_;
  std::optional<Clock::time_point> first_unshown_;  // of the changes not shown yet
};

// A host's pictures by that rule: `show` shows the latest one.
class PacedPictures {
 public:
  PacedPictures(std::optional<PicturePacing::Clock::duration> interval, std::function<void()> show)
      : pacing_(interval), show_(std::move(show)) {}

  // The program has drawn: the picture is shown once its interval is up.
  void drawn() {
    if (pacing_.changed(PicturePacing::Clock::now())) show_();
  }
  // The program waits, hands the display back or launches another: what
  // it drew is shown whole, if it has not been.
  void show_unshown() {
    if (pacing_.waiting()) show_();
  }
  // The interval once the host knows it (the display's, the caller's);
  // nothing drawn before counts as unshown.
  void set_interval(std::optional<PicturePacing::Clock::duration> interval) {
    pacing_ = PicturePacing(interval);
  }

 private:
  PicturePacing pacing_;
  std::function<void()> show_;
};

}  // namespace console::host
