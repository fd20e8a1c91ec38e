/*
 * Checks the text of the window's title and how long a passing message stays in it. The title is
 * composed afresh from a lasting state (layout, whether it was ever switched, mute) and an
 * optional message, in UTF-8 or plain ASCII. The first test gives both directly; the later ones
 * let a PassingTitle hold the message, driven by typed keys, layout switches and a time passed in
 * as a number. No clock is read, so the exact millisecond at which a message goes can be tested.
 */
#include "console/host/kit/window_title.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console::host {
namespace {

TEST(WindowTitle, LayoutHintMuteAndPassingMessages) {
  struct Case {
    const char* what;
    // In order: Russian layout on, layout switched before, sound off. The hint at the key shows
    // only while the second is false, unless a message brings it back.
    TitleState state;
    std::optional<PassingMessage> message;
    std::string utf8, ascii;
  };
  // A message takes the place of both layout and mute, as the screenshot row shows with all three
  // flags set; the layout hint is the exception and keeps the mute. In ASCII each Cyrillic letter
  // becomes one question mark, not one per byte, so иван gives four. The escaped question marks
  // keep two of them before a slash from being read as a trigraph.
  const Case cases[] = {
      {"at the start: the hint at the key",
       {false, false, false},
       std::nullopt,
       "KRAVIT — LAT (Правый Ctrl — РУС)",
       "KRAVIT - LAT (Right Ctrl - RUS)"},
      {"switched to Russian", {true, true, false}, std::nullopt, "KRAVIT — РУС", "KRAVIT - RUS"},
      {"switched back", {false, true, false}, std::nullopt, "KRAVIT — LAT", "KRAVIT - LAT"},
      {"muted before switching",
       {false, false, true},
       std::nullopt,
       "KRAVIT — LAT (Правый Ctrl — РУС) — звук выключен",
       "KRAVIT - LAT (Right Ctrl - RUS) - sound off"},
      {"muted",
       {true, true, true},
       std::nullopt,
       "KRAVIT — РУС — звук выключен",
       "KRAVIT - RUS - sound off"},
      {"screenshot",
       {true, true, true},
       screenshot_saved("~/Pictures/kravit-2026-12-22-08-15-03.png"),
       "KRAVIT — снимок экрана: ~/Pictures/kravit-2026-12-22-08-15-03.png",
       "KRAVIT - screenshot: ~/Pictures/kravit-2026-12-22-08-15-03.png"},
      {"screenshot failed",
       {},
       screenshot_failed("cannot make ~/Pictures: Permission denied"),
       "KRAVIT — снимок экрана не сохранён: cannot make ~/Pictures: Permission denied",
       "KRAVIT - screenshot not saved: cannot make ~/Pictures: Permission denied"},
      {"scaling",
       {},
       scaling_chosen(Scaling::pixel_perfect),
       "KRAVIT — масштаб: пиксель в пиксель (pixel-perfect)",
       "KRAVIT - scaling: pixel-perfect"},
      {"scaling",
       {},
       scaling_chosen(Scaling::smooth),
       "KRAVIT — масштаб: сглаженный (smooth)",
       "KRAVIT - scaling: smooth"},
      {"scaling",
       {},
       scaling_chosen(Scaling::sharp),
       "KRAVIT — масштаб: чёткий (sharp)",
       "KRAVIT - scaling: sharp"},
      {"speech on",
       {true, true, true},
       speech_switched(true),
       "KRAVIT — речь включена",
       "KRAVIT - speech on"},
      {"speech off", {}, speech_switched(false), "KRAVIT — речь выключена", "KRAVIT - speech off"},
      {"speech failed",
       {true, true, false},
       speech_unavailable(),
       "KRAVIT — речь недоступна",
       "KRAVIT - speech unavailable"},
      {"the hint again, muted",
       {false, true, true},
       layout_hint(),
       "KRAVIT — LAT (Правый Ctrl — РУС) — звук выключен",
       "KRAVIT - LAT (Right Ctrl - RUS) - sound off"},
      // A folder's name is the user's: what the title cannot carry is marked.
      {"a Cyrillic folder",
       {},
       screenshot_saved("/home/иван/Картинки/k.png"),
       "KRAVIT — снимок экрана: /home/иван/Картинки/k.png",
       "KRAVIT - screenshot: /home/???\?/???????\?/k.png"},
      {"bytes that are not UTF-8, and a control character",
       {},
       screenshot_saved("/tmp/\xff\xfe/a\tb.png"),
       "KRAVIT — снимок экрана: /tmp/?\?/a?b.png",
       "KRAVIT - screenshot: /tmp/?\?/a?b.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument picks the spelling: true for UTF-8, false for ASCII.
    EXPECT_EQ(window_title("KRAVIT", c.state, c.message, true), c.utf8);
    EXPECT_EQ(window_title("KRAVIT", c.state, c.message, false), c.ascii);
  }
}

// The title as a window would show it at `now_ms` after the switch and the
// keys given, the layout switched once already.
struct TitleAt {
  PassingTitle passing;
  TitleState state{false, true, false};
  // Sums what typed() and expire() return, that is, how often the title had to be set anew.
  // Messages put in by show() are not counted.
  int changes = 0;

  void type(std::string_view letters, std::uint64_t now_ms) {
    std::vector<KeyPress> keys;
    // The cast comes first because char may be signed: a byte such as 0xA0 would be negative and
    // could not go into the unsigned field within braces. The scan code is left 0, so the letters
    // are told by character alone.
    for (const char c : letters) keys.push_back({static_cast<std::uint8_t>(c), 0});
    changes += passing.typed(keys, state.russian, now_ms);
  }
  std::string at(std::uint64_t now_ms) {
    // Expiry runs before the message is read, or a message past its time would still show. It also
    // drops the message for good, so calls must go forward in time.
    changes += passing.expire(now_ms);
    return window_title("KRAVIT", state, passing.message(), true);
  }
};

// No hint here, since the state of TitleAt counts the layout as switched already; any hint seen
// below therefore comes from the passing message.
constexpr const char* kLatin = "KRAVIT — LAT";
constexpr const char* kHint = "KRAVIT — LAT (Правый Ctrl — РУС)";

// Latin letters typed under LAT, which the programs do not take, bring the
// hint back for a moment from the last of them; anything else typed does
// not, and the title changes only when what it says does.
TEST(WindowTitle, LatinLettersBringTheLayoutHintBackForAMoment) {
  struct Case {
    const char* what;
    std::string_view typed;
    bool russian;
    bool hint;
  };
  const Case cases[] = {
      {"a Latin word", "abakan", false, true},
      {"a capital", "K", false, true},
      {"a letter among digits", "12a", false, true},
      {"digits, blanks and signs", "12 -.,", false, false},
      {"Enter, Backspace and Esc", "\r\b\x1b", false, false},
      {"Ctrl+A, Ctrl+Z", "\x01\x1a", false, false},
      {"Russian letters of the host's layout", "\xa0\x80\xef", false, false},
      {"under РУС", "abakan", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new title for each row, so that neither a hint nor the count of changes carries over.
    TitleAt title;
    title.state.russian = c.russian;
    title.type(c.typed, 10'000);
    const std::string layout = c.russian ? "KRAVIT — РУС" : kLatin;
    EXPECT_EQ(title.at(10'000), c.hint ? kHint : layout);
    EXPECT_EQ(title.at(10'000 + kLayoutHintMilliseconds - 1), c.hint ? kHint : layout);
    // The end is exclusive: typed at 10000, the hint still shows one millisecond before 10000 plus
    // its length and is gone exactly at it.
    EXPECT_EQ(title.at(10'000 + kLayoutHintMilliseconds), layout);
    // One change when the hint appears and one when it goes; the six letters of abakan do not
    // count six times.
    EXPECT_EQ(title.changes, c.hint ? 2 : 0);
  }
}

TEST(WindowTitle, TheHintLastsFromTheLastLetterAndGoesWithASwitch) {
  {
    SCOPED_TRACE("typing on");
    TitleAt title;
    title.type("a", 1'000);
    title.type("b", 3'000);
    // Counted from the first letter the hint would end at this very moment; the letter at 3000 has
    // moved its end by 2000.
    EXPECT_EQ(title.at(1'000 + kLayoutHintMilliseconds), kHint);
    EXPECT_EQ(title.at(3'000 + kLayoutHintMilliseconds), kLatin);
    EXPECT_EQ(title.changes, 2);  // shown once, gone once
  }
  {
    SCOPED_TRACE("switched to РУС while it shows");
    TitleAt title;
    title.type("a", 1'000);
    title.state.russian = true;
    // True says that the title changed, as the switch took the hint away at once. The state is set
    // by hand above because PassingTitle does not keep the layout.
    EXPECT_TRUE(title.passing.layout_switched());
    EXPECT_EQ(title.at(1'001), "KRAVIT — РУС");
    // With the message gone there is no end left to wait for.
    EXPECT_EQ(title.passing.until(), std::nullopt);
  }
  {
    SCOPED_TRACE("a switch leaves another message");
    TitleAt title;
    title.passing.show(speech_switched(true), 1'000);
    // Only the hint goes with a switch; the speech message stays for its full time, counted from
    // 1000.
    EXPECT_FALSE(title.passing.layout_switched());
    EXPECT_EQ(title.at(1'000 + kPassingMessageMilliseconds - 1), "KRAVIT — речь включена");
    EXPECT_EQ(title.at(1'000 + kPassingMessageMilliseconds), kLatin);
  }
  {
    SCOPED_TRACE("a letter in place of another message");
    TitleAt title;
    title.passing.show(scaling_chosen(Scaling::smooth), 1'000);
    title.type("x", 2'000);
    EXPECT_EQ(title.at(2'000), kHint);
    // The new message brings its own end: the letter's time plus the hint's length, with nothing
    // kept from the message shown at 1000.
    EXPECT_EQ(title.passing.until(), 2'000 + kLayoutHintMilliseconds);
  }
}

}  // namespace
}  // namespace console::host
