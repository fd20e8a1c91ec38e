// The headless host's script: one command a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../host.h"

namespace console::host {

struct Command {
  enum class Kind { keys, wait, shot, end };
  Kind kind = Kind::end;
  std::vector<KeyPress> keys;  // keys: `key` and `type`
  std::int64_t ticks = 0;      // wait
  std::string path;            // shot
};

// The clock moves only through waits, so it is their sum that must fit:
// 10^12 ticks (about 1,740 years) leaves the clock's 64 bits ample room
// for the program's own deadlines beyond it.
inline constexpr std::int64_t kLongestScriptWaitTicks = 1'000'000'000'000;

// Parses a whole script; throws std::runtime_error naming the bad line.
std::vector<Command> parse_script(std::string_view text);

}  // namespace console::host
