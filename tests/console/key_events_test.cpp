// Trapped keys and their handlers, and poll_key.
#include <string>
#include <vector>

#include "console/host/headless/script.h"
#include "console_checks.h"
#include "console_fixture.h"

namespace kravit_test {
namespace {

using console::Key;

// A handler that leaves the interrupted flow for good, as the game's F10 does.
struct LeftTheFlow {};

class KeyEventsTest : public ConsoleTest {
 protected:
  void SetUp() override { console_.set_screen_mode(9); }

  // One visible step of the program's flow: a point where a pending handler runs.
  void step() { console_.print_text("*"); }

  void trap(console::Key key, const std::string& name) {
    console_.on_key_event(key, [this, name] { log_.push_back(name); });
    console_.key_events_on(key);
  }

  static std::string two_bytes(std::uint8_t scan) {
    return std::string{'\0', static_cast<char>(scan)};
  }

  std::vector<std::string> log_;
};

TEST_F(KeyEventsTest, PressesDuringOneHandlerRunCollapseIntoOneMoreRun) {
  int runs = 0;
  std::string polled_inside = "not polled";
  console_.on_key_event(Key::Up, [&] {
    if (++runs > 1) return;
    for (int i = 0; i < 3; ++i) press("Up");
    polled_inside = console_.poll_key();  // the presses are taken meanwhile
  });
  console_.key_events_on(Key::Up);
  press("Up");

  step();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(polled_inside, "");
  step();
  EXPECT_EQ(runs, 2);
  step();
  step();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(console_.poll_key(), "") << "a trapped press reached the queue";
}

TEST_F(KeyEventsTest, LowestKeyNumberRunsFirstAndOneHandlerPerPoint) {
  trap(Key::F11, "F11");
  trap(Key::Down, "Down");
  trap(Key::Up, "Up");
  trap(Key::F10, "F10");
  trap(Key::F1, "F1");
  for (const char* name : {"F11", "Down", "Up", "F10", "F1"}) press(name);

  const std::vector<std::vector<std::string>> after_each_step = {
      {"F1"},
      {"F1", "F10"},
      {"F1", "F10", "Up"},
      {"F1", "F10", "Up", "Down"},
      {"F1", "F10", "Up", "Down", "F11"},
      {"F1", "F10", "Up", "Down", "F11"},
  };
  for (const auto& expected : after_each_step) {
    step();
    EXPECT_EQ(log_, expected);
  }
}

TEST_F(KeyEventsTest, TrappedKeyIsKnownByItsScanCodeWhateverItsCharacter) {
  trap(Key::Up, "Up");
  // The cursor block's arrow, the keypad's arrow, and keypad 8 with Num Lock on.
  const std::uint8_t characters[] = {0, 0xE0, '8'};
  for (const std::uint8_t c : characters) {
    SCOPED_TRACE(int{c});
    log_.clear();
    press(c, console::kScanUp);
    step();
    EXPECT_EQ(log_, std::vector<std::string>{"Up"});
    EXPECT_EQ(console_.poll_key(), "");
  }
}

// Set-1 scan codes as a keyboard sends them, and the script's names for them.
TEST_F(KeyEventsTest, EveryTrappableKeyIsItsSetOneScanCode) {
  struct Case {
    Key key;
    const char* name;
    std::uint8_t scan;
  };
  const Case cases[] = {
      {Key::F1, "F1", 59},       {Key::F10, "F10", 68},   {Key::F11, "F11", 87},
      {Key::F12, "F12", 88},     {Key::Up, "Up", 72},     {Key::Left, "Left", 75},
      {Key::Right, "Right", 77}, {Key::Down, "Down", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(*console::host::named_key(c.name), (console::host::KeyPress{0, c.scan}));
    log_.clear();
    trap(c.key, c.name);
    press(0, c.scan);
    step();
    EXPECT_EQ(log_, std::vector<std::string>{c.name});
    console_.key_events_off(c.key);
    press(0, c.scan);
    EXPECT_EQ(console_.poll_key(), two_bytes(c.scan));
  }
}

TEST_F(KeyEventsTest, KeyWhoseTrapIsOffIsAnOrdinaryKey) {
  // A handler alone does not switch the trap on.
  console_.on_key_event(Key::F10, [this] { log_.push_back("F10"); });
  press("F10");
  step();
  EXPECT_EQ(console_.poll_key(), two_bytes(console::kScanF10));

  // A press made while the trap was off stays a key when the trap goes on.
  press("F10");
  console_.key_events_on(Key::F10);
  step();
  EXPECT_EQ(console_.poll_key(), two_bytes(console::kScanF10));
  EXPECT_TRUE(log_.empty());

  console_.key_events_off(Key::F10);
  press("F10");
  step();
  EXPECT_EQ(console_.poll_key(), two_bytes(console::kScanF10));
  EXPECT_TRUE(log_.empty());
}

TEST_F(KeyEventsTest, KeyEventsOffInsideTheHandlerKeepsTheTrapOff) {
  console_.on_key_event(Key::Up, [this] {
    log_.push_back("Up");
    console_.key_events_off(Key::Up);
  });
  console_.key_events_on(Key::Up);
  press("Up");
  step();
  press("Up");
  step();
  EXPECT_EQ(log_, std::vector<std::string>{"Up"});
  EXPECT_EQ(console_.poll_key(), two_bytes(console::kScanUp));
}

TEST_F(KeyEventsTest, HandlerThatNeverReturnsBlocksTheTrapUntilKeyEventsOff) {
  for (const bool off_inside : {false, true}) {
    SCOPED_TRACE(off_inside ? "off inside the handler" : "off after it");
    int runs = 0;
    console_.on_key_event(Key::F10, [&] {
      ++runs;
      if (off_inside) console_.key_events_off(Key::F10);
      throw LeftTheFlow{};
    });
    console_.key_events_on(Key::F10);
    press("F10");
    EXPECT_THROW(step(), LeftTheFlow);
    EXPECT_EQ(runs, 1);

    if (!off_inside) {
      // Still marked running: switching it on does nothing, and a press is
      // taken by the trap without running anything.
      console_.key_events_on(Key::F10);
      press("F10");
      step();
      EXPECT_EQ(runs, 1);
      EXPECT_EQ(console_.poll_key(), "");
      console_.key_events_off(Key::F10);
    }

    // Off cleared the mark and the press it had taken; on works again.
    console_.key_events_on(Key::F10);
    step();
    EXPECT_EQ(runs, 1);
    press("F10");
    EXPECT_THROW(step(), LeftTheFlow);
    EXPECT_EQ(runs, 2);
    console_.key_events_off(Key::F10);
  }
}

TEST_F(KeyEventsTest, PollKeyGivesCharactersAsOneByteAndOtherKeysAsZeroAndScan) {
  struct Case {
    console::host::KeyPress press;
    std::string polled;
  };
  const Case cases[] = {
      {{'a', 30}, "a"},         {{0x8C, 47}, "\x8C"},  // a Cyrillic letter in code page 866
      {{13, 28}, "\r"},         {{27, 1}, "\x1B"},        {{0, 68}, two_bytes(68)},
      {{0, 77}, two_bytes(77)}, {{0, 87}, two_bytes(87)},
  };
  for (const Case& c : cases) host_.press(c.press);
  for (const Case& c : cases) EXPECT_EQ(console_.poll_key(), c.polled);
  EXPECT_EQ(console_.poll_key(), "");
}

// A host that records the waits a polling program asks of it, keeping
// the poll's pace (the headless host's own would run the script out).
class PollWaitHost : public console::host::HeadlessHost {
 public:
  PollWaitHost() : HeadlessHost(console::host::parse_script("wait 1000\n"), 0, ".") {}
  void wait_between_polls(console::host::Time next_poll) override {
    asked.push_back(next_poll - now());
    wait(next_poll);
  }
  std::vector<console::host::Time> asked;  // how far ahead each next poll was
};

TEST(PollKeyWaits, OnlyAPollRightAfterAnEmptyOneWaitsAndSaysItIsBetweenPolls) {
  PollWaitHost host;
  console::Console console(host);
  console.set_screen_mode(9);
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_TRUE(host.asked.empty()) << "the first empty poll must return at once";
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(host.asked, (std::vector{console::host::kUnitsPerTick, console::host::kUnitsPerTick}));
  console.print_text("*");  // anything in between: the program is doing more than polling
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(host.asked.size(), 2u);
}

// A program waiting for a key or a timeout, whichever comes first, reads the
// clock (and perhaps draws) between its polls; the script's key comes at
// 18 ticks, after the timeout.
struct TimeoutRun {
  console::host::Time timed_out_at = 0;
  long polls = 0;
  std::string key;
  console::host::Time key_at = 0;
  long operations = 0;
  friend bool operator==(const TimeoutRun&, const TimeoutRun&) = default;
};

TimeoutRun poll_until_timeout(bool draws_between_polls) {
  constexpr long kGivingUp = 100000;
  console::host::HeadlessHost host(console::host::parse_script("wait 18\nkey x\n"),
                                   12 * 3600 * console::host::kUnitsPerSecond, ".");
  console::Console console(host);
  console.set_screen_mode(9);
  TimeoutRun run;
  const float t0 = console.timer_seconds();
  std::string k;
  do {
    k = console.poll_key();
    ++run.polls;
    if (draws_between_polls) console.set_pixel(1, 1, 4);
  } while (k.empty() && console.timer_seconds() < t0 + 0.5f && run.polls < kGivingUp);
  EXPECT_LT(run.polls, kGivingUp) << "time never passed";
  EXPECT_EQ(k, "") << "the key came before the timeout";
  run.timed_out_at = host.now();
  do {
    run.key = console.poll_key();
  } while (run.key.empty());
  run.key_at = host.now();
  run.operations = console.operations();
  return run;
}

TEST(PollKeyWaits, ALoopDoingMoreThanPollingSeesTimePassThenGetsTheScriptsKey) {
  using console::host::kUnitsPerTick;
  for (const bool draws : {false, true}) {
    SCOPED_TRACE(draws ? "drawing between polls" : "reading the clock between polls");
    const TimeoutRun run = poll_until_timeout(draws);
    // 9 ticks are 0.494 s: the tenth ends the loop, each 64th empty poll
    // having waited one tick.
    EXPECT_EQ(run.timed_out_at, 10 * kUnitsPerTick);
    EXPECT_EQ(run.polls, 10 * 64);
    EXPECT_EQ(run.key, "x");
    EXPECT_EQ(run.key_at, 18 * kUnitsPerTick);
    EXPECT_EQ(poll_until_timeout(draws), run) << "the same script, another run";
  }
}

}  // namespace
}  // namespace kravit_test
