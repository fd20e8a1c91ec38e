// The kinds of the page's events as they cross from the page into the
// web host: web_library.js's KravitEventKind names the same numbers, by
// which the page and the player's files hand them in.
#pragma once

namespace console::host {

enum class EventKind : int {
  kKeyDown = 1,
  kKeyUp = 2,
  kText = 3,  // text without a key of its own
  kFocusLost = 4,
  kPageRequest = 5,  // the page has a request (a file to import) for the program
};

}  // namespace console::host
