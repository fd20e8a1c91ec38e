/*
 * Reads the window settings from key=value text and writes them back. The parser splits the text
 * into lines and hands each trimmed key and value to take, which fills one field or returns a
 * message; messages gather while reading goes on. An empty optional means that no value has been
 * accepted for that key yet, which is how repeats are noticed. The formatter uses the spellings
 * the parser accepts.
 */
#include "window_config.h"

#include <array>
#include <charconv>

namespace console::host {

namespace {
constexpr std::string_view kSpaces = " \t";

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kSpaces);
  // An all-blank string has to leave here, since there is no first position to cut from.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpaces) - first + 1);
}

bool printable_ascii(std::string_view s) {
  for (const char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::optional<int> side(std::string_view value) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character that does not belong to the number, so the end test is
  // what refuses "800px"; an empty or overflowing value sets the error.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (n < 1 || n > kWindowConfigMostPixels) return std::nullopt;
  return n;
}

std::optional<bool> yes_or_no(std::string_view value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  return std::nullopt;
}

// One line's key and value into the config; what is wrong with it, or
// nothing.
std::optional<std::string> take(WindowConfig& config, std::string_view key,
                                std::string_view value) {
  const auto twice = [&] { return std::string(key) + " is given twice"; };
  if (key == "width" || key == "height") {
    std::optional<int>& slot = key == "width" ? config.width : config.height;
    if (slot) return twice();
    // A refused value leaves the slot empty, so a later line with the same key can still set it.
    slot = side(value);
    if (!slot)
      return std::string(key) + " must be a whole number from 1 to " +
             std::to_string(kWindowConfigMostPixels);
    return std::nullopt;
  }
  if (key == "fullscreen" || key == "speech") {
    std::optional<bool>& slot = key == "fullscreen" ? config.fullscreen : config.speech;
    if (slot) return twice();
    slot = yes_or_no(value);
    if (!slot) return std::string(key) + " must be yes or no";
    return std::nullopt;
  }
  if (key == "scaling") {
    if (config.scaling) return twice();
    config.scaling = scaling_named(value);
    if (!config.scaling) return std::string("scaling must be sharp, pixel-perfect, smooth or crt");
    return std::nullopt;
  }
  constexpr std::size_t kLongestKeyShown = 40;
  // The key is quoted back only when short and printable, which keeps the messages bounded and in
  // ASCII whatever the text holds.
  if (key.empty() || key.size() > kLongestKeyShown || !printable_ascii(key))
    return std::string("not a setting");
  return "unknown key \"" + std::string(key) + "\"";
}
}  // namespace

WindowConfigReading parse_window_config(std::string_view text) {
  if (text.size() > kWindowConfigMostBytes)
    return {{}, {"longer than " + std::to_string(kWindowConfigMostBytes) + " bytes"}};
  WindowConfigReading reading;
  WindowConfig& config = reading.config;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end runs to the end of the text; `start` then becomes size + 1,
    // which the loop's < test also ends on.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines and comments are skipped, so that the numbers match the file.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string at = "line " + std::to_string(number) + ": ";
    const std::string_view content = trimmed(line);
    if (content.empty() || content.starts_with('#')) continue;
    // The first '=' divides the line; further ones stay in the value, so "a=b=c" is key "a" with
    // value "b=c".
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      reading.problems.push_back(at + "not key=value");
      continue;
    }
    // A value refused leaves its setting as it was.
    WindowConfig taken = config;
    if (const auto problem =
            take(taken, trimmed(content.substr(0, equals)), trimmed(content.substr(equals + 1))))
      reading.problems.push_back(at + *problem);
    else
      config = taken;
  }
  // Checked only after the last line, as the two keys may come in either order. A refused side
  // counts as missing: width=1280 with height=0 reports both the height's line and the lone width,
  // and leaves no size.
  if (config.width.has_value() != config.height.has_value()) {
    reading.problems.push_back(config.width ? "a width without a height"
                                            : "a height without a width");
    config.width = config.height = std::nullopt;
  }
  return reading;
}

std::string format_window_config(const WindowConfig& config) {
  std::string text;
  // Half a size is left out, as the parser would report it and drop it.
  if (config.width && config.height)
    text += "width=" + std::to_string(*config.width) +
            "\nheight=" + std::to_string(*config.height) + "\n";
  if (config.fullscreen)
    text += std::string("fullscreen=") + (*config.fullscreen ? "yes" : "no") + "\n";
  if (config.scaling) text += "scaling=" + std::string(scaling_name(*config.scaling)) + "\n";
  if (config.speech) text += std::string("speech=") + (*config.speech ? "yes" : "no") + "\n";
  return text;
}

}  // namespace console::host
