/*
 * Checks the window's title in its two spellings, UTF-8 with Russian words and plain ASCII with
 * English ones. Each case gives a keyboard and sound state and perhaps a passing message, and
 * window_title must build both strings from them. The messages come from the helpers that the
 * events themselves are named by, such as screenshot_saved, so their wording is tested along with
 * the title's.
 */
#include "console/host/window_title.h"

#include <gtest/gtest.h>

namespace console::host {
namespace {

TEST(WindowTitle, LayoutHintMuteAndPassingMessages) {
  struct Case {
    const char* what;
    // In order: Russian layout on, layout switched at least once, muted. The second drops the
    // Right Ctrl hint for good, even back at LAT.
    TitleState state;
    std::optional<PassingMessage> message;
    std::string utf8, ascii;
  };
  // A passing message takes the place of both layout and mute: the screenshot case is Russian and
  // muted, yet shows neither. In ASCII a character becomes one question mark whatever its byte
  // count, so the four letters of "иван" give four. The backslash in "?\?/" keeps the compiler
  // from reading a trigraph there.
  const Case cases[] = {
      {"at the start: the hint at the key", {false, false, false}, std::nullopt,
       "KRAVIT — LAT (Правый Ctrl — РУС)", "KRAVIT - LAT (Right Ctrl - RUS)"},
      {"switched to Russian", {true, true, false}, std::nullopt, "KRAVIT — РУС", "KRAVIT - RUS"},
      {"switched back", {false, true, false}, std::nullopt, "KRAVIT — LAT", "KRAVIT - LAT"},
      {"muted before switching", {false, false, true}, std::nullopt,
       "KRAVIT — LAT (Правый Ctrl — РУС) — звук выключен",
       "KRAVIT - LAT (Right Ctrl - RUS) - sound off"},
      {"muted", {true, true, true}, std::nullopt, "KRAVIT — РУС — звук выключен",
       "KRAVIT - RUS - sound off"},
      {"screenshot", {true, true, true}, screenshot_saved("~/Pictures/kravit-2026-12-22-08-15-03.png"),
       "KRAVIT — снимок экрана: ~/Pictures/kravit-2026-12-22-08-15-03.png",
       "KRAVIT - screenshot: ~/Pictures/kravit-2026-12-22-08-15-03.png"},
      {"screenshot failed", {}, screenshot_failed("cannot make ~/Pictures: Permission denied"),
       "KRAVIT — снимок экрана не сохранён: cannot make ~/Pictures: Permission denied",
       "KRAVIT - screenshot not saved: cannot make ~/Pictures: Permission denied"},
      {"scaling", {}, scaling_chosen(Scaling::pixel_perfect),
       "KRAVIT — масштаб: пиксель в пиксель (pixel-perfect)", "KRAVIT - scaling: pixel-perfect"},
      {"scaling", {}, scaling_chosen(Scaling::smooth), "KRAVIT — масштаб: сглаженный (smooth)",
       "KRAVIT - scaling: smooth"},
      {"scaling", {}, scaling_chosen(Scaling::sharp), "KRAVIT — масштаб: чёткий (sharp)",
       "KRAVIT - scaling: sharp"},
      {"speech on", {true, true, true}, speech_switched(true), "KRAVIT — речь включена",
       "KRAVIT - speech on"},
      {"speech off", {}, speech_switched(false), "KRAVIT — речь выключена", "KRAVIT - speech off"},
      // A folder's name is the user's: what the title cannot carry is marked.
      {"a Cyrillic folder", {}, screenshot_saved("/home/иван/Картинки/k.png"),
       "KRAVIT — снимок экрана: /home/иван/Картинки/k.png",
       "KRAVIT - screenshot: /home/???\?/???????\?/k.png"},
      {"bytes that are not UTF-8, and a control character", {},
       screenshot_saved("/tmp/\xff\xfe/a\tb.png"), "KRAVIT — снимок экрана: /tmp/?\?/a?b.png",
       "KRAVIT - screenshot: /tmp/?\?/a?b.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument picks the spelling: true for UTF-8, false for ASCII.
    EXPECT_EQ(window_title("KRAVIT", c.state, c.message, true), c.utf8);
    EXPECT_EQ(window_title("KRAVIT", c.state, c.message, false), c.ascii);
  }
}

}  // namespace
}  // namespace console::host
