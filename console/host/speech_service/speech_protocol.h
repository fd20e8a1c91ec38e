// The line protocol between the window's speech channel and kravit-speech,
// the program of ours that loads speech-dispatcher's client library and
// talks to the server for it, so that a library that hangs or crashes
// takes down only that program. One order a line, UTF-8, on the socket
// the program finds as its fd 3:
//   polite TEXT    read TEXT after what is being read
//   urgent TEXT    cancel what is being read or waiting, then read TEXT
//   hush           cancel what is being read or waiting
//   char C         read the one character C at once (a key typed)
//   key NAME       read the key NAME at once ("backspace", "space")
//   echo TEXT      read TEXT at once, never cut off (what a key cleared)
//   quit           close the connection and end
// and one answer a line back:
//   ready          connected: orders are taken now
//   ok             the order before is done
//   failed WHY     no speech (WHY on one line); the program ends
// Every order is answered before the next is sent, so no more than one
// line waits in the socket and the caller keeps the queue it can drop from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console::host::speech_protocol {

inline constexpr int kSocketFd = 3;

inline constexpr std::string_view kPolite = "polite";
inline constexpr std::string_view kUrgent = "urgent";
inline constexpr std::string_view kHush = "hush";
inline constexpr std::string_view kChar = "char";
inline constexpr std::string_view kKey = "key";
inline constexpr std::string_view kEcho = "echo";
inline constexpr std::string_view kQuit = "quit";

inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kFailed = "failed";

// Far longer than any line of the programs; a longer one is cut at a
// character's start.
inline constexpr std::size_t kLongestText = 4000;

// `text` as one line of at most `longest` bytes: control characters (a
// line end among them) become blanks.
inline std::string one_line(std::string_view text, std::size_t longest = kLongestText) {
  if (text.size() > longest) {
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
  }
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

// An order's line, its end included.
inline std::string order_line(std::string_view word, std::string_view text = {}) {
  std::string line(word);
  if (!text.empty()) {
    line += ' ';
    line += one_line(text);
  }
  line += '\n';
  return line;
}

// A line split at its first blank: the word, and the rest.
struct Split {
  std::string_view word, rest;
};
inline Split split(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

}  // namespace console::host::speech_protocol
