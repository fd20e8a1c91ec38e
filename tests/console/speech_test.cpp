// The speech channel of a console: what the program printed, read out when
// it next waits, in reading order and without the player's own typing; the
// program's own lines after it; and F2, F3 and F4, which the console answers
// itself without the program seeing them or the screen changing.
#include "console/speech.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "console/console_core.h"
#include "console/host/headless/headless_host.h"
#include "console/host/headless/script.h"
#include "console/host/kit/pc_keys.h"
#include "console/line_input.h"
#include "support/cp866_text.h"

namespace kravit_test {
namespace {

using console::host::Urgency;

struct Said {
  std::string text;  // UTF-8
  Urgency urgency = Urgency::polite;
  friend bool operator==(const Said&, const Said&) = default;
  friend void PrintTo(const Said& s, std::ostream* os) {
    *os << (s.urgency == Urgency::urgent ? "urgent \"" : "polite \"") << s.text << '"';
  }
};

std::vector<Said> polite(const std::vector<std::string>& lines) {
  std::vector<Said> said;
  for (const std::string& line : lines) said.push_back({line, Urgency::polite});
  return said;
}

using Echo = console::host::Host::Echo;
struct Echoed {
  Echo what = Echo::typed;
  std::string text;  // UTF-8
  friend bool operator==(const Echoed&, const Echoed&) = default;
  friend void PrintTo(const Echoed& e, std::ostream* os) {
    *os << (e.what == Echo::typed    ? "typed \""
            : e.what == Echo::erased ? "erased \""
                                     : "cleared \"")
        << e.text << '"';
  }
};

// A headless host that keeps what it is told to say and to echo.
class SpeakingHost : public console::host::HeadlessHost {
 public:
  explicit SpeakingHost(std::string_view script = "")
      : HeadlessHost(console::host::parse_script(script),
                     12 * 3600 * console::host::kUnitsPerSecond, ".") {}
  void announce(std::string_view text, Urgency urgency) override {
    said.push_back({std::string(text), urgency});
  }
  void echo(Echo what, std::string_view text) override {
    echoed.push_back({what, std::string(text)});
  }
  bool speech_on() const override { return speech; }
  void keys_trapped(std::span<const std::uint8_t> scan_codes) override {
    trapped.assign(scan_codes.begin(), scan_codes.end());
  }
  void columns_named(std::span<const ColumnName> names) override {
    std::string told;
    for (const ColumnName& n : names)
      told += std::to_string(n.column) + ' ' + std::string(n.name) + ';';
    columns_told.push_back(told);
  }
  std::vector<Said> said;
  std::vector<Echoed> echoed;
  bool speech = true;
  std::vector<std::uint8_t> trapped;      // as the console told it last
  std::vector<std::string> columns_told;  // "5 a;45 b;" each time, "" for none
};

// A console in mode 9 on a host that speaks, and a program's operations on it.
struct Speaking {
  explicit Speaking(std::string_view script = "", int mode = 9) : host(script), console(host) {
    console.set_screen_mode(mode);
  }

  void print_at(int row, int column, std::string_view utf8_text) {
    console.move_cursor(row, column);
    console.print_text(cp866(utf8_text));
  }
  void press(std::string_view name) { host.press(*console::host::named_key(name)); }
  void type(std::string_view utf8_text) {
    for (const char c : cp866(utf8_text)) {
      const auto b = static_cast<std::uint8_t>(c);
      host.press({b, console::host::scan_code_of(b)});
    }
  }
  // The program waits once: a poll that finds no key. An empty poll right
  // after another would sleep on the host, whose empty script then ends
  // the run: an operation keeps the polls apart.
  void program_waits() {
    console.timer_seconds();
    EXPECT_EQ(console.poll_key(), "");
  }
  // What has been said since the last look.
  std::vector<Said> news() {
    std::vector<Said> fresh(host.said.begin() + static_cast<std::ptrdiff_t>(looked_),
                            host.said.end());
    looked_ = host.said.size();
    return fresh;
  }

  SpeakingHost host;
  console::Console console;

 private:
  std::size_t looked_ = 0;
};

// --- what the screen says ---

// The columns a program names hold for its screen: whatever takes that
// screen away (cleared, another mode, another program) tells the host they
// are gone, once; what keeps the screen keeps them.
TEST(NamedColumns, AreToldAndForgottenOnceWithTheScreenTheyWereNamedFor) {
  using ColumnName = console::host::Host::ColumnName;
  constexpr ColumnName kNames[] = {{5, "Компьютер"}, {45, "Вы"}};
  struct Case {
    const char* what;
    std::function<void(console::Console&)> operation;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {"cleared", [](console::Console& c) { c.clear_screen(); }, {"5 Компьютер;45 Вы;", ""}},
      {"another mode",
       [](console::Console& c) { c.set_screen_mode(12); },
       {"5 Компьютер;45 Вы;", ""}},
      {"another program",
       [](console::Console& c) { c.run_program("none.exe"); },
       {"5 Компьютер;45 Вы;", ""}},
      {"the same mode again",
       [](console::Console& c) { c.set_screen_mode(9); },
       {"5 Компьютер;45 Вы;"}},
      {"printed over", [](console::Console& c) { c.print_text("x"); }, {"5 Компьютер;45 Вы;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Speaking s;
    s.console.name_columns(kNames);
    c.operation(s.console);
    s.console.clear_screen();  // nothing left to forget after a forgetting
    s.console.clear_screen();
    std::vector<std::string> told = c.told;
    if (told.size() == 1) told.push_back("");
    EXPECT_EQ(s.host.columns_told, told);
  }
}

TEST(SpokenText, RowsTopToBottomRunsLeftToRightJoinedByOneBlank) {
  Speaking s;
  s.print_at(7, 50, "ж");
  s.print_at(3, 60, "в");
  s.print_at(3, 5, "а");
  s.print_at(7, 5, "е");
  s.print_at(3, 30, "б");
  s.print_at(5, 10, "г");
  s.print_at(9, 1, "аб");
  s.print_at(9, 4, "вг");  // one cell apart: two runs
  s.print_at(11, 1, "аб");
  s.print_at(11, 3, "вг");  // right after: one run, however printed
  s.print_at(13, 1, "Вам   на");
  EXPECT_EQ(s.news(), std::vector<Said>{}) << "nothing is said before the program waits";
  s.program_waits();
  EXPECT_EQ(s.news(), polite({"а б в", "г", "е ж", "аб вг", "абвг", "Вам на"}));
  s.program_waits();
  EXPECT_EQ(s.news(), std::vector<Said>{}) << "what was read is not read again";
}

// Only what was printed since the last reading: a row's old text stays quiet.
TEST(SpokenText, ARowReadBeforeGivesOnlyItsNewRun) {
  Speaking s;
  s.print_at(3, 5, "Москва");
  s.program_waits();
  s.news();
  s.print_at(3, 45, "Тула");
  s.program_waits();
  EXPECT_EQ(s.news(), polite({"Тула"}));
}

TEST(SpokenText, EveryRowOfTheModeIsRead) {
  struct Case {
    int mode;
    int last_row;
  };
  for (const Case c : {Case{9, 25}, Case{12, 30}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Speaking s("", c.mode);
    s.print_at(c.last_row, 1, "низ");
    s.print_at(c.last_row - 1, 78, "над");
    s.print_at(1, 1, "верх");
    s.program_waits();
    EXPECT_EQ(s.news(), polite({"верх", "над", "низ"}));
  }
}

// Between words, frames and shades read as blanks; a frame alone says nothing.
TEST(SpokenText, BoxDrawingReadsAsBlanks) {
  struct Case {
    std::string bytes;  // code page 866
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"\xC9\xCD\xCD\xCD\xCD\xBB", {}},                           // ╔════╗
      {"\xBA " + cp866("Меню") + " \xBA", {"Меню"}},              // ║ Меню ║
      {cp866("Игра") + "\xB3" + cp866("Выход"), {"Игра Выход"}},  // Игра│Выход
      {"\xB0\xB1" + cp866("Правила") + "\xDB\xDF", {"Правила"}},  // shades and blocks
      {cp866("до") + "\xC4\xC4\xC4" + cp866("после"), {"до после"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.bytes));
    Speaking s;
    s.console.move_cursor(4, 10);
    s.console.print_text(c.bytes);
    s.program_waits();
    EXPECT_EQ(s.news(), polite(c.read));
  }
}

// A word the page split over two rows with a hyphen is read whole; a dash
// between words is not a split.
TEST(SpokenText, AWordSplitByAHyphenIsJoined) {
  struct Case {
    std::vector<std::string> rows;  // printed at column 28 of rows 13, 14, ...
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {{"В случае выпа-", "дения букв"}, {"В случае выпадения букв"}},
      {{"список до-", "полнительных. програм-", "мы вводите"},
       {"список дополнительных. программы вводите"}},
      {{"UP И DOWN -", "перемещение"}, {"UP И DOWN -", "перемещение"}},
      {{"F10 -", "сдаться."}, {"F10 -", "сдаться."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.front());
    Speaking s;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      s.print_at(13 + static_cast<int>(i), 28, c.rows[i]);
    s.program_waits();
    EXPECT_EQ(s.news(), polite(c.read));
  }
}

// Scrolling moves the text up and what was not read yet with it; what was
// read stays read.
TEST(SpokenText, ScrolledTextKeepsItsUnreadMarks) {
  Speaking s;
  s.print_at(23, 1, "прочитано");
  s.program_waits();
  s.news();
  s.print_at(24, 1, "раз");
  s.console.new_line();  // on the region's last row: the rows move up
  s.console.print_text(cp866("два"));
  s.console.new_line();
  s.console.print_text(cp866("три"));
  s.program_waits();
  EXPECT_EQ(s.news(), polite({"раз", "два", "три"}));
}

TEST(SpokenText, ClearingTheScreenForgetsWhatWasNotRead) {
  Speaking s;
  s.print_at(5, 5, "забыто");
  s.console.clear_screen();
  s.print_at(5, 20, "новое");
  s.program_waits();
  EXPECT_EQ(s.news(), polite({"новое"}));
}

// A program that prints and ends without waiting again is still heard.
TEST(SpokenText, WhatIsPrintedLastIsReadWhenTheProgramEnds) {
  Speaking s;
  s.print_at(12, 30, "До свидания.");
  s.console.end_normally();
  EXPECT_EQ(s.news(), polite({"До свидания."}));
}

// --- line input ---

TEST(SpokenLineInput, ThePromptIsReadAndTheEchoNever) {
  Speaking s;
  s.type("абв");
  s.press("Backspace");
  s.type("гд");
  s.press("Esc");
  s.type("тула");
  s.press("Enter");
  s.console.move_cursor(10, 30);
  EXPECT_EQ(s.console.input_line(cp866("введите город"), true), cp866("тула"));
  s.program_waits();
  EXPECT_EQ(s.news(), polite({"введите город?"}));
}

// A refused city is blanked by printing blanks over it: nothing to read.
TEST(SpokenLineInput, AFieldBlankedWithSpacesSaysNothing) {
  Speaking s;
  s.print_at(3, 5, "Москва");
  s.program_waits();
  s.news();
  s.type("яш");
  s.press("Enter");
  s.console.move_cursor(3, 45);
  s.console.input_line("", false);
  s.console.move_cursor(3, 45);
  s.console.print_spaces(30);
  s.program_waits();
  EXPECT_EQ(s.news(), std::vector<Said>{});
}

// The typing is echoed to a host that hears the speech channel: each byte
// stored, each byte Backspace or Left took back, the whole line Esc
// cleared, in UTF-8; nothing for a key that changed nothing. With speech
// off there is no echo at all, and the echo is never said.
TEST(SpokenLineInput, TheTypingIsEchoedToTheHostWhileSpeechIsOn) {
  struct Case {
    const char* name;
    std::string script;  // ended by Enter
    std::vector<Echoed> echoed;
  };
  const Case cases[] = {
      {"typed", "type аб\n", {{Echo::typed, "а"}, {Echo::typed, "б"}}},
      {"code page 866 to UTF-8",
       "type ёЖ1\n",
       {{Echo::typed, "ё"}, {Echo::typed, "Ж"}, {Echo::typed, "1"}}},
      {"Backspace and Left erase",
       "type аб\nkey Backspace\nkey Left\n",
       {{Echo::typed, "а"}, {Echo::typed, "б"}, {Echo::erased, "б"}, {Echo::erased, "а"}}},
      {"on an empty line they do nothing",
       "key Backspace\nkey Left\ntype в\n",
       {{Echo::typed, "в"}}},
      {"Esc clears the line",
       "type тула\nkey Esc\nkey Esc\ntype к\n",
       {{Echo::typed, "т"},
        {Echo::typed, "у"},
        {Echo::typed, "л"},
        {Echo::typed, "а"},
        {Echo::cleared, "тула"},
        {Echo::typed, "к"}}},
      {"a key without a character is its byte 0",
       "key Up\n",
       {{Echo::typed, std::string(1, '\0')}}},
      {"a trapped key is no typing",
       "type а\nkey F10\ntype б\n",
       {{Echo::typed, "а"}, {Echo::typed, "б"}}},
  };
  for (const bool speech : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (speech ? ", speech on" : ", speech off"));
      Speaking s(c.script + "key Enter\n");
      s.host.speech = speech;
      s.console.on_key_event(console::Key::F10, [] {});
      s.console.key_events_on(console::Key::F10);
      s.console.input_line(cp866("город"), true);
      EXPECT_EQ(s.host.echoed, speech ? c.echoed : std::vector<Echoed>{});
      EXPECT_EQ(s.news(), polite({"город?"})) << "the echo is never said";
    }
}

// A full line ignores a key, and echoes nothing for it.
TEST(SpokenLineInput, AKeyIgnoredOnAFullLineEchoesNothing) {
  const std::string full(console::kLineCapacity, 'a');
  Speaking s("type " + full + "\ntype б\nkey Backspace\nkey Enter\n");
  s.console.input_line("", false);
  ASSERT_EQ(s.host.echoed.size(), full.size() + 1);
  EXPECT_EQ(s.host.echoed[full.size() - 1], (Echoed{Echo::typed, "a"}));
  EXPECT_EQ(s.host.echoed.back(), (Echoed{Echo::erased, "a"}));
}

// --- the program's own lines ---

TEST(SpokenAnnouncement, ReadsWhatWasPrintedFirstThenTheLineAtOnce) {
  Speaking s;
  s.print_at(10, 30, "Вы выиграли!");
  s.print_at(12, 30, "Поздравляем.");
  s.console.announce("У компьютера не осталось городов на «Ш».", Urgency::urgent);
  EXPECT_EQ(s.news(),
            (std::vector<Said>{{"Вы выиграли!", Urgency::polite},
                               {"Поздравляем.", Urgency::polite},
                               {"У компьютера не осталось городов на «Ш».", Urgency::urgent}}));
  s.program_waits();
  EXPECT_EQ(s.news(), std::vector<Said>{});
}

// Speech is no step of the program: error locations and the screen stay.
TEST(SpokenAnnouncement, TheSpeechCallsAreNoStepsAndDrawNothing) {
  Speaking s;
  s.print_at(3, 5, "Москва");
  const long operations = s.console.operations();
  const std::vector<std::uint8_t> pixels(s.console.screen().pixels().begin(),
                                         s.console.screen().pixels().end());
  s.console.announce("Вам на «А»", Urgency::polite);
  s.console.set_spoken_state("Вам на «А». Ваш ход.");
  s.console.set_spoken_word("Москва");
  EXPECT_EQ(s.console.operations(), operations);
  EXPECT_TRUE(std::ranges::equal(s.console.screen().pixels(), pixels));
}

// --- the player's requests ---

TEST(SpeechRequests, F2RepeatsWhatWasSaidBeforeTheLastWaitTheFirstLineUrgent) {
  Speaking s;
  s.print_at(3, 5, "Москва");
  s.console.announce("Вам на «А»", Urgency::polite);
  s.program_waits();
  s.news();
  const std::vector<Said> again = {{"Москва", Urgency::urgent}, {"Вам на «А»", Urgency::polite}};
  s.press("F2");
  s.program_waits();
  EXPECT_EQ(s.news(), again);
  s.press("F2");  // nothing said since: the same again
  s.program_waits();
  EXPECT_EQ(s.news(), again);
  s.print_at(4, 5, "Омск");
  s.program_waits();
  s.news();
  s.press("F2");
  s.program_waits();
  EXPECT_EQ(s.news(), (std::vector<Said>{{"Омск", Urgency::urgent}}));
}

TEST(SpeechRequests, F3SpellsTheWordSet) {
  Speaking s;
  s.press("F3");
  s.program_waits();
  EXPECT_EQ(s.news(), (std::vector<Said>{{"Слово ещё не названо", Urgency::urgent}}));
  s.console.set_spoken_word("нальчик");
  s.press("F3");
  s.program_waits();
  EXPECT_EQ(s.news(),
            (std::vector<Said>{{"нальчик: Н, А, Л, мягкий знак, Ч, И, К", Urgency::urgent}}));
}

TEST(SpeechRequests, F4SaysTheStateSetOrElseRepeats) {
  Speaking s;
  s.print_at(12, 30, "Правила");
  s.program_waits();
  s.news();
  s.press("F4");
  s.program_waits();
  EXPECT_EQ(s.news(), (std::vector<Said>{{"Правила", Urgency::urgent}}));
  const std::string state = "Вам на «К». Вы назвали 1 город, компьютер 2 города. Ваш ход.";
  s.console.set_spoken_state(state);
  s.press("F4");
  s.program_waits();
  EXPECT_EQ(s.news(), (std::vector<Said>{{state, Urgency::urgent}}));
}

// The requests reach neither poll_key nor input_line, and a program given
// them does exactly what it does without them: the same operations (so the
// same error locations), the same pixels, the same time.
struct ProgramRun {
  std::vector<std::string> got;
  long operations;
  std::vector<std::uint8_t> pixels;
  console::host::Time now;
};

// Prints, polls until a key comes, reads a line, polls once more.
ProgramRun program_given(const std::string& script) {
  Speaking s(script);
  ProgramRun run;
  s.print_at(3, 5, "Москва");
  s.console.set_spoken_word("Москва");
  s.console.set_spoken_state("Вам на «А»");
  std::string key;
  while ((key = s.console.poll_key()).empty()) {
  }
  run.got.push_back(key);
  s.console.move_cursor(3, 45);
  run.got.push_back(s.console.input_line("", false));
  run.got.push_back(s.console.poll_key());
  run.operations = s.console.operations();
  run.pixels = s.host.shown_pixels();
  run.now = s.host.now();
  return run;
}

TEST(SpeechRequests, NeverReachTheProgramNorChangeItsStepsOrScreen) {
  const ProgramRun plain = program_given(
      "wait 30\nkey q\n"
      "type аб\nwait 20\ntype в\nkey Enter\n");
  const ProgramRun asked = program_given(
      "wait 10\nkey F2\nwait 10\nkey F3\nwait 10\nkey F4\nkey q\n"
      "type аб\nwait 10\nkey F2\nkey F3\nwait 10\nkey F4\ntype в\nkey Enter\n");
  EXPECT_EQ(asked.got, (std::vector<std::string>{"q", cp866("абв"), ""}));
  EXPECT_EQ(asked.got, plain.got);
  EXPECT_EQ(asked.operations, plain.operations);
  EXPECT_EQ(asked.now, plain.now);
  EXPECT_TRUE(asked.pixels == plain.pixels);
}

// Every trappable key, trapped and not, with speech off and on: a trapped
// key runs its handler and nothing is said; an untrapped one reaches
// poll_key as code 0 and its scan code, except F2, F3 and F4 with speech
// on, which the speech channel answers. The host hears of each trap.
TEST(SpeechRequests, GiveWayToTrapsAndAreTheProgramsKeysWithSpeechOff) {
  using console::Key;
  struct Trappable {
    Key key;
    const char* name;
  };
  const Trappable keys[] = {
      {Key::F1, "F1"}, {Key::F2, "F2"},     {Key::F3, "F3"},       {Key::F4, "F4"},
      {Key::F5, "F5"}, {Key::F6, "F6"},     {Key::F7, "F7"},       {Key::F8, "F8"},
      {Key::F9, "F9"}, {Key::F10, "F10"},   {Key::F11, "F11"},     {Key::F12, "F12"},
      {Key::Up, "Up"}, {Key::Left, "Left"}, {Key::Right, "Right"}, {Key::Down, "Down"},
  };
  for (const bool speech : {false, true})
    for (const bool trapped : {false, true})
      for (const Trappable& k : keys) {
        SCOPED_TRACE(std::string(k.name) + (speech ? " speech on" : " speech off") +
                     (trapped ? " trapped" : ""));
        Speaking s;
        s.host.speech = speech;
        s.print_at(3, 5, "Москва");
        s.program_waits();
        s.news();
        int handled = 0;
        const std::uint8_t scan = *console::trap_scan_code(k.key);
        if (trapped) {
          s.console.on_key_event(k.key, [&] { ++handled; });
          s.console.key_events_on(k.key);
          EXPECT_EQ(s.host.trapped, std::vector<std::uint8_t>{scan});
        }
        ASSERT_EQ(console::host::named_key(k.name)->scan, scan);
        s.console.timer_seconds();  // keeps this poll from following an empty one
        s.press(k.name);
        const std::string got = s.console.poll_key();
        const bool request = speech && !trapped && k.key >= Key::F2 && k.key <= Key::F4;
        EXPECT_EQ(handled, trapped ? 1 : 0);
        if (trapped || request)
          EXPECT_EQ(got, "");
        else
          EXPECT_EQ(got, (std::string{'\0', static_cast<char>(scan)}));
        EXPECT_EQ(s.news().empty(), !request);
        if (trapped) {
          s.console.key_events_off(k.key);
          EXPECT_TRUE(s.host.trapped.empty());
        }
      }
}

// A key whose handler is running is still its trap's: a press of it then
// is neither said nor read, and runs the handler once more after.
TEST(SpeechRequests, ATrapWhoseHandlerRunsKeepsItsKey) {
  Speaking s;
  int handled = 0;
  s.console.on_key_event(console::Key::F2, [&] {
    if (++handled == 1) {
      s.press("F2");
      s.console.timer_seconds();  // the press taken meanwhile, at a check point
    }
  });
  s.console.key_events_on(console::Key::F2);
  s.press("F2");
  EXPECT_EQ(s.console.poll_key(), "");
  s.console.timer_seconds();
  EXPECT_EQ(handled, 2);
  EXPECT_TRUE(s.news().empty());
}

// Line input stores F2, F3, F4 and F9 as code 0 bytes with speech off, as
// every other key without a character; with speech on the requests are
// answered and the rest stored.
TEST(SpeechRequests, LineInputStoresThemWithSpeechOff) {
  for (const bool speech : {false, true}) {
    SCOPED_TRACE(speech ? "speech on" : "speech off");
    Speaking s("type ab\nkey F2\nkey F3\nkey F4\nkey F9\nkey F1\nkey Up\nkey Right\nkey Enter\n");
    s.host.speech = speech;
    const std::string line = s.console.input_line("", false);
    EXPECT_EQ(line.size(), speech ? 6u : 9u);
  }
}

// --- a trapped key's press held until a line input ends ---

constexpr std::string_view kHeldLine = "Сдаться? Игра закончится после Enter.";

// A program with F10 trapped and a line for its held press, as the game's.
struct Trapping : Speaking {
  explicit Trapping(std::string_view script) : Speaking(script) {
    console.on_key_event(console::Key::F10, [this] {
      ++handled;
      console.announce("Вы сдались.", Urgency::polite);
    });
    console.key_events_on(console::Key::F10);
    console.set_spoken_held_press(console::Key::F10, kHeldLine);
    console.set_spoken_state("Вам на «А». Ваш ход.");
  }
  int handled = 0;
};

// The line is said, at once, only where the screen would show nothing till
// the line ends: for a press of a key that has a line, trapped and on,
// during a line input. A press taken at a check point runs its handler
// there and needs no line; a key whose trap is off is typed.
TEST(SpokenHeldPress, SaidAtOnceOnlyForATrappedPressHeldByALineInput) {
  struct Case {
    const char* name;
    bool line_input;  // or a check point
    bool trap_on;
    bool has_line;
    std::vector<Said> said;  // up to the end of the line input or the poll
  };
  const Case cases[] = {
      {"held by the line input", true, true, true, {{std::string(kHeldLine), Urgency::urgent}}},
      {"no line for the key", true, true, false, {}},
      {"trap off: typed", true, false, true, {}},
      {"taken at a check point", false, true, true, {{"Вы сдались.", Urgency::polite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trapping s("type а\nkey F10\ntype б\nkey Enter\n");
    if (!c.has_line) s.console.set_spoken_held_press(console::Key::F10, "");
    if (!c.trap_on) s.console.key_events_off(console::Key::F10);
    if (c.line_input) {
      s.console.input_line("", false);
      EXPECT_EQ(s.handled, 0) << "no handler runs before Enter";
    } else {
      s.press("F10");
      s.console.timer_seconds();
    }
    EXPECT_EQ(s.news(), c.said);
  }
}

// While the press is held, F4 says the line before where the game stands,
// and F2 repeats it; Enter ends the line, the next step runs the handler,
// and from then on F4 tells the state alone.
TEST(SpokenHeldPress, TheStateTellsOfItTillTheHandlerRuns) {
  Trapping s("type аб\nkey F10\nkey F4\nkey F2\nkey F10\nkey Enter\n");
  EXPECT_EQ(s.console.input_line("", false), cp866("аб"));
  const Said held = {std::string(kHeldLine), Urgency::urgent};
  const Said state = {"Вам на «А». Ваш ход.", Urgency::polite};
  EXPECT_EQ(s.news(), (std::vector<Said>{held, held, state, held, held}));
  EXPECT_EQ(s.handled, 0);
  s.console.timer_seconds();
  EXPECT_EQ(s.handled, 1) << "two presses held: one handler run";
  EXPECT_EQ(s.news(), (std::vector<Said>{{"Вы сдались.", Urgency::polite}}));
  s.press("F4");
  s.program_waits();
  EXPECT_EQ(s.news(), (std::vector<Said>{{state.text, Urgency::urgent}}));
}

// Speech is no step of the program: the held press changes no operation
// count, no pixel and no time of what the program does.
TEST(SpokenHeldPress, ChangesNoStepNoPixelAndNoTime) {
  const auto run = [](std::string_view line) {
    Trapping s("type аб\nwait 5\nkey F10\nwait 5\nkey F4\nkey Enter\n");
    s.console.set_spoken_held_press(console::Key::F10, line);
    s.console.move_cursor(3, 45);
    s.console.input_line("", false);
    s.console.timer_seconds();
    return std::tuple(s.handled, s.console.operations(), s.host.shown_pixels(), s.host.now());
  };
  EXPECT_TRUE(run(kHeldLine) == run(""));
}

// --- spelling ---

TEST(Spelled, LettersByNameWhereTheirSoundAloneWouldNotTell) {
  struct Case {
    std::string word;
    std::string spelled;
  };
  const Case cases[] = {
      {"нальчик", "нальчик: Н, А, Л, мягкий знак, Ч, И, К"},
      {"йошкар-ола", "йошкар-ола: и краткое, О, Ш, К, А, Р, дефис, О, Л, А"},
      {"объёмы", "объёмы: О, Б, твёрдый знак, Ё, М, ы"},
      {"усть кут", "усть кут: У, С, Т, мягкий знак, пробел, К, У, Т"},
      {"Тверь", "Тверь: Т, В, Е, Р, мягкий знак"},
      {"Moskva", "Moskva: M, O, S, K, V, A"},
      {"KRAVIT", "KRAVIT: K, R, A, V, I, T"},
  };
  for (const Case& c : cases) EXPECT_EQ(console::spelled(c.word), c.spelled);
}

}  // namespace
}  // namespace kravit_test
