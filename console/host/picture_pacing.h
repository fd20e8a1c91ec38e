// The one rule for when a picture the program has drawn is shown, kept by
// every host that shows pictures as they are drawn (the window, and a
// launched program sending its pictures to its caller): at once when the
// program waits; while it draws without waiting, at a drawing call once an
// interval has passed since the first change not yet shown. So a step that
// draws and then waits shows exactly one picture, whole, and a long burst
// of drawing costs one picture an interval, not one a drawing call.
#pragma once

#include <chrono>
#include <optional>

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

}  // namespace console::host
