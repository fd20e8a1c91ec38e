#include "window_keys.h"

namespace console::host {

std::string window_keys_text(std::size_t width) {
  std::string sentence = "Keys of the window:";
  for (std::size_t i = 0; i < kWindowKeys.size(); ++i) {
    const WindowKey& key = kWindowKeys[i];
    // Appended piece by piece: GCC 12 warns falsely of an overlap
    // (-Wrestrict) in a chain of string sums.
    sentence.append(" ").append(key.name).append(" ").append(key.does);
    sentence.append(i + 1 < kWindowKeys.size() ? "," : ".");
  }
  std::string text;
  std::size_t line = 0;  // the current line's length
  for (std::size_t at = 0; at < sentence.size();) {
    std::size_t end = sentence.find(' ', at);
    if (end == std::string::npos) end = sentence.size();
    const std::string_view word = std::string_view(sentence).substr(at, end - at);
    if (line > 0 && line + 1 + word.size() > width) {
      text += '\n';
      line = 0;
    }
    if (line > 0) text += ' ', ++line;
    text += word;
    line += word.size();
    at = end + 1;
  }
  return text + '\n';
}

}  // namespace console::host
