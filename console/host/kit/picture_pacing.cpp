/*
 * Remembers when the first unshown change came: with a 20 ms interval, changes at 0, 10 and 20 ms
 * show one picture, at 20.
 */
#include "picture_pacing.h"

namespace console::host {

bool PicturePacing::changed(Clock::time_point now) {
  if (!first_unshown_) first_unshown_ = now;
  if (!interval_ || now - *first_unshown_ < *interval_) return false;
  return waiting();
}

bool PicturePacing::waiting() {
  if (!first_unshown_) return false;
  first_unshown_.reset();
  return true;
}

}  // namespace console::host
