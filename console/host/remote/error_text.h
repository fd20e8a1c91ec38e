// An error's text made fit for a message box, wherever it came from: a
// launched program may send any bytes, of any length, and a box given text
// that is not UTF-8 shows nothing at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console::host::remote {

// The most bytes a box is given: some thirty lines of Russian, far more
// than any error of ours and still a box that fits on the screen.
inline constexpr std::size_t kLongestShownError = 2048;

// The text as UTF-8: every ill-formed piece (the longest start of a
// sequence that could still have been valid, else one byte) and every NUL
// (which would end it early) replaced by U+FFFD; a text longer than
// kLongestShownError cut at a character's boundary and ended by "…"
// within that length.
std::string shown_safely(std::string_view text);

// The same for a line to be spoken: tabs and line ends become blanks (a
// speech log keeps one line for it); a terminal's control sequences
// ("ESC[2J", "ESC]0;title BEL") go whole, other control characters and
// the characters that only format text (direction marks, embeddings,
// overrides and isolates, invisible joiners and spaces) go too.
std::string spoken_safely(std::string_view text);

}  // namespace console::host::remote
