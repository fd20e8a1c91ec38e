/*
 * Builds a window title's text and keeps the one passing message that may stand in it. The small
 * factories make messages, PassingTitle holds the latest with the moment it ends, and window_title
 * joins the name, the state and that message into one string. PassingTitle reads no clock: a
 * message runs out only when expire() is called with a late enough time, which until() gives in
 * advance.
 */
#include "window_title.h"

#include <algorithm>
#include <utility>

#include "../../cp866.h"

namespace console::host {

namespace {
// Dashes, brackets and spaces are part of the words, so window_title joins them without adding
// separators. They are appended without passing through printable, so kAsciiWords itself must stay
// pure ASCII.
struct Words {
  std::string_view dash, russian, latin, hint, muted, saved, failed, scaling, speech_on, speech_off,
      speech_unavailable;
};

constexpr Words kRussianWords{
    .dash = " — ",
    .russian = "РУС",
    .latin = "LAT",
    .hint = " (Правый Ctrl — РУС)",
    .muted = " — звук выключен",
    .saved = "снимок экрана: ",
    .failed = "снимок экрана не сохранён: ",
    .scaling = "масштаб: ",
    .speech_on = "речь включена",
    .speech_off = "речь выключена",
    .speech_unavailable = "речь недоступна",
};
constexpr Words kAsciiWords{
    .dash = " - ",
    .russian = "RUS",
    .latin = "LAT",
    .hint = " (Right Ctrl - RUS)",
    .muted = " - sound off",
    .saved = "screenshot: ",
    .failed = "screenshot not saved: ",
    .scaling = "scaling: ",
    .speech_on = "speech on",
    .speech_off = "speech off",
    .speech_unavailable = "speech unavailable",
};

// A detail comes from outside (a file name, a system's message): what a
// title cannot carry becomes '?' (a character of UTF-8 one '?', any other
// byte one), and so do control characters.
std::string printable(std::string_view text, bool utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // A decoded character moves pos past itself; where nothing decodes, the loop must step one
    // byte on its own or it would never end.
    const auto c = next_utf8(text, pos);
    if (!c) ++pos;
    // C0 controls, DEL and the C1 range: U+0085, two bytes in UTF-8, becomes a single '?'.
    const bool control = c && (*c < 0x20 || *c == 0x7F || (*c >= 0x80 && *c < 0xA0));
    if (!c || control || (!utf8 && *c >= 0x80))
      out += '?';
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}
}  // namespace

// The scaling only fills the field here: window_title reads it for scaling_chosen alone.
PassingMessage screenshot_saved(std::string shown_path) {
  return {PassingMessage::Kind::screenshot_saved, std::move(shown_path), Scaling::sharp};
}

PassingMessage screenshot_failed(std::string why) {
  return {PassingMessage::Kind::screenshot_failed, std::move(why), Scaling::sharp};
}

PassingMessage scaling_chosen(Scaling scaling) {
  return {PassingMessage::Kind::scaling_chosen, "", scaling};
}

PassingMessage speech_switched(bool on) {
  return {on ? PassingMessage::Kind::speech_on : PassingMessage::Kind::speech_off, "",
          Scaling::sharp};
}

PassingMessage speech_unavailable() {
  return {PassingMessage::Kind::speech_unavailable, "", Scaling::sharp};
}

PassingMessage layout_hint() { return {PassingMessage::Kind::layout_hint, "", Scaling::sharp}; }

// True even for a repeated message, since its time starts afresh: shown at 10000, it ends at
// 13000.
bool PassingTitle::show(PassingMessage message, std::uint64_t now_ms) {
  message_ = std::move(message);
  until_ms_ = now_ms + kPassingMessageMilliseconds;
  return true;
}

bool PassingTitle::typed(std::span<const KeyPress> keys, bool russian, std::uint64_t now_ms) {
  if (russian) return false;
  // Bytes from 0x80 up fail both ranges whether char is signed or not.
  const auto latin = [](const KeyPress& key) {
    const char c = static_cast<char>(key.character);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (std::none_of(keys.begin(), keys.end(), latin)) return false;
  // A hint already up only has its end moved: Latin letters at 1000 and 2000 keep it until 6000,
  // and the second call returns false because the text is the same. Any other message gives way to
  // the hint.
  const bool shown = message_ && message_->kind == PassingMessage::Kind::layout_hint;
  if (!shown) message_ = layout_hint();
  until_ms_ = now_ms + kLayoutHintMilliseconds;
  return !shown;
}

bool PassingTitle::layout_switched() {
  // Other messages outlast a switch of the layout; only the hint is dropped.
  if (!message_ || message_->kind != PassingMessage::Kind::layout_hint) return false;
  message_.reset();
  return true;
}

bool PassingTitle::expire(std::uint64_t now_ms) {
  // The end itself counts as over, so a caller that wakes exactly at until() clears the message.
  if (!message_ || now_ms < until_ms_) return false;
  message_.reset();
  return true;
}

std::optional<std::uint64_t> PassingTitle::until() const {
  // until_ms_ keeps its old value after a reset, so message_ alone tells whether it means
  // anything.
  if (!message_) return std::nullopt;
  return until_ms_;
}

std::string window_title(std::string_view name, const TitleState& state,
                         const std::optional<PassingMessage>& message, bool utf8) {
  const Words& words = utf8 ? kRussianWords : kAsciiWords;
  std::string title(name);
  title += words.dash;
  // The hint does not replace the layout as other messages do; it falls through to the ordinary
  // title below.
  const bool hint = message && message->kind == PassingMessage::Kind::layout_hint;
  if (message && !hint) {
    switch (message->kind) {
      case PassingMessage::Kind::screenshot_saved:
        title += words.saved;
        break;
      case PassingMessage::Kind::screenshot_failed:
        title += words.failed;
        break;
      case PassingMessage::Kind::scaling_chosen:
        title += words.scaling;
        if (utf8) {
          title += russian_scaling_name(message->scaling);
          title += " (";
        }
        title += scaling_name(message->scaling);
        if (utf8) title += ")";
        break;
      case PassingMessage::Kind::speech_on:
        title += words.speech_on;
        break;
      case PassingMessage::Kind::speech_off:
        title += words.speech_off;
        break;
      case PassingMessage::Kind::speech_unavailable:
        title += words.speech_unavailable;
        break;
      case PassingMessage::Kind::layout_hint:
        break;
    }
    title += printable(message->detail, utf8);
    return title;
  }
  title += state.russian ? words.russian : words.latin;
  // For the name "Game" in ASCII, with the sound off and the layout not yet switched: "Game - LAT
  // (Right Ctrl - RUS) - sound off".
  if (!state.layout_switched || hint) title += words.hint;
  if (state.muted) title += words.muted;
  return title;
}

}  // namespace console::host
