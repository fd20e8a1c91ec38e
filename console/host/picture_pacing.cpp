/*
 * Tracks whether a change is unshown and when a picture was last shown; showing one clears the
 * first and sets the second.
 */
#include "picture_pacing.h"

namespace console::host {

bool PicturePacing::changed(Clock::time_point now) {
  unshown_ = true;
  if (!interval_ || (last_shown_ && now - *last_shown_ < *interval_)) return false;
  return waiting(now);
}

bool PicturePacing::waiting(Clock::time_point now) {
  if (!unshown_) return false;
  unshown_ = false;
  last_shown_ = now;
  return true;
}

}  // namespace console::host
