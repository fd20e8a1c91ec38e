/*
 * Produces host times since midnight, from a clock reading or from HH:MM:SS text. A script's start
 * goes through the strict parser, whose empty result becomes an exception; absent text means noon.
 */
#include "time_of_day.h"

#include <ctime>
#include <stdexcept>
#include <string>

#include "clock.h"

namespace console::host {

Time local_time_of_day(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The calendar fields stop at whole seconds, so the fraction comes from the time point itself.
  const auto since_second =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()) %
      std::chrono::seconds(1);
  const Time whole = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return whole * kUnitsPerSecond + units_from_nanoseconds(since_second.count());
}

std::optional<Time> parse_time_of_day(std::string_view text) {
  // Exactly two digits a field: no blanks, signs or short fields.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto field = [&](std::size_t at) {
    const char high = text[at], low = text[at + 1];
    // -1 marks a non-digit, which the range checks below then refuse along with numbers too large.
    if (high < '0' || high > '9' || low < '0' || low > '9') return -1;
    return (high - '0') * 10 + (low - '0');
  };
  const int h = field(0), m = field(3), s = field(6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  // For example, 01:02:03 is 3600 + 120 + 3 = 3723 seconds, scaled to host units.
  return (static_cast<Time>(h) * 3600 + m * 60 + s) * kUnitsPerSecond;
}

Time script_time_of_day(std::optional<std::string_view> text, std::string_view source) {
  if (!text) return 12 * 3600 * kUnitsPerSecond;
  if (const auto parsed = parse_time_of_day(*text)) return *parsed;
  throw std::runtime_error(std::string(source) + " is \"" + std::string(*text) +
                           "\"; it must be HH:MM:SS");
}

}  // namespace console::host
