// How a program's flow ends: the sound, the files and the display it
// leaves behind.
#include "console_core.h"
#include "errors.h"

namespace console {

void Console::end_closed() {
  files_.close_all();
  sound_.cut();
  release_trapped_keys();
  host_.restore_display();
}

void Console::end_after_error() {
  if (program_.end == EndPolicy::hear_music_restore_palette) {
    try {
      sound_.wait_until_played();
    } catch (const ProgramClosed&) {
    }
  }
  sound_.cut();
  release_trapped_keys();
}

void Console::end_normally() {
  speech_.read_printed(screen_);
  files_.close_all();
  end_after_error();
  if (program_.end == EndPolicy::hear_music_restore_palette) {
    screen_.reset_palette();
    show();
  }
  host_.restore_display();
}

}  // namespace console
