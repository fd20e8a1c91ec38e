// The time of day a host's clock starts at: the machine's own, or one a
// script fixes so that its runs are the same every time.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "../host.h"

namespace console::host {

// The local time of day at `when`, to the host unit.
Time local_time_of_day(
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// "HH:MM:SS" as host time since midnight; nothing when malformed.
std::optional<Time> parse_time_of_day(std::string_view text);

// A script's start: 12:00:00, or the time `text` gives; a malformed one is
// an error naming where it came from (`source`: "KRAVIT_CLOCK").
Time script_time_of_day(std::optional<std::string_view> text, std::string_view source);

}  // namespace console::host
