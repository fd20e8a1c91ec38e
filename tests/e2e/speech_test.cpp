// What the programs say, headless, as the speech log has it: the title,
// the menu, the rules page, whole games with every refusal and both
// endings, a page break, adding cities; the lines of a launched program
// come through its caller's host into the same log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "city_fixture.h"
#include "console/program.h"
#include "spoken_lines.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

constexpr double kSecondsPerTick = 65536.0 / 1193182.0;

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Before the flight the title says what it is and how long it takes (480
// ticks, 26.4 s); once the tiles have landed, that a key ends it.
const Expected kTitleStarts = polite(
    "Заставка KRAVIT, около 26 секунд. Любая клавиша закончит её, когда буквы встанут в ряд.");
const Expected kTitle = polite("Кравит. Нажмите любую клавишу, чтобы пропустить заставку.");
// F10 while the player types a city: nothing shows until Enter ends the line.
const Expected kGivingUpHeld = urgent("Сдаться? Игра закончится после Enter.");
const Expected kFarewell = polite("До свидания!");

std::vector<Expected> menu() {
  return {polite("Программа KRAVIT приветствует вас."),
          polite("Правила"),
          polite("Игра"),
          polite("Добавить город"),
          polite("Выход"),
          polite("Правила, 1 из 4")};
}

std::vector<Expected> title_and_menu() {
  std::vector<Expected> lines = {kTitleStarts, kTitle};
  for (const Expected& line : menu()) lines.push_back(line);
  return lines;
}

// The rules page in reading order: a row's two columns as one line, a word
// split over two rows with a hyphen read whole.
std::vector<Expected> rules_page() {
  return {
      polite("Правила"),
      polite("Клавиши пользователя UP И DOWN - перемещение по меню. Enter - выбрать."),
      polite("F10 - сдаться."),
      polite("Меню Правила - ознакомление с правилами игры и программы."),
      polite("Игра - начать игру."),
      polite("Добавить город - дополнение списка городов."),
      polite("Правила игры Правила компьютерного варианта аналогичны правилам"),
      polite("широко распространенной игры в города. Необходимо"),
      polite("придумать город, который начинается на последнюю"),
      polite("букву города, названного соперником. В случае выпадения букв 'ё','ъ','ы','ь' "
             "слово должно начинаться"),
      polite("на предпоследнюю букву. Для того, чтобы компьютер"),
      polite("принял город, название должно быть введено без ошибок, на русском языке, "
             "СТРОЧНЫМИ БУКВАМИ."),
      polite("Добавление городов Эта функция преднозначена для внесения в список "
             "дополнительных городов. Для корректной работы программы вводите города "
             "строчными буквами. Не пытайтесь"),
      polite("самостоятельно редактировать файлы. Это может привести к появлению "
             "неисправностей в программе."),
      polite("Нажмите любую клавишу, чтобы вернуться в меню."),
  };
}

// The computer's cities of the а block are "а01а" to "а31а": each asks for
// "а" again, and so do the player's "аб01а" to "аб40а".
const Expected kComputersCity = polite("а##а");
const Expected kYourA = polite("Вам на «А»");
std::string answer(int n) { return typed("аб" + two_digits(n) + "а"); }

struct Scripted {
  std::string name;
  std::string script;
  std::vector<Expected> said;  // after the title and the menu
};
void PrintTo(const Scripted& s, std::ostream* os) { *os << s.name; }

std::vector<Expected> then(std::vector<Expected> lines, const std::vector<Expected>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::vector<Scripted> scripts() {
  const std::vector<Expected> game_opens = {urgent("Игра, 2 из 4"), polite("KRAVIT"),
                                            polite("Москва"), kYourA};
  std::vector<Scripted> all = {
      {"TitleThenMenu", kSkipIntro, {}},
      {"TitleWaitsForItsKey", "wait 500\nkey Enter\n", {}},
      {"MenuMoves",
       std::string(kSkipIntro) + "key Down\nkey Down\nkey Up\nkey Up\nkey Up\nkey F4\nkey F2\n",
       {urgent("Игра, 2 из 4"), urgent("Добавить город, 3 из 4"), urgent("Игра, 2 из 4"),
        urgent("Правила, 1 из 4"), urgent("Выход, 4 из 4"), urgent("Главное меню. Выход, 4 из 4"),
        urgent("Выход, 4 из 4")}},
      {"RulesPage", std::string(kSkipIntro) + "key Enter\nkey Space\n", then(rules_page(), menu())},
      {"GameWithEveryRefusalGivenUp",
       kIntoGame + "key Enter\n" + typed("Аб01а") + typed("1") + typed("яш") + typed("абв") +
           answer(1) + "key F3\nkey F4\nkey F2\n" + answer(1) + "key F10\nkey Enter\nkey Space\n",
       then(then(game_opens,
                 {polite("Ничего не введено"), polite("Города вводятся строчными буквами"),
                  polite("На «1» города не начинаются"), polite("Не та буква. Вам на «А»"),
                  polite("Города «абв» нет в списке"), kComputersCity, kYourA,
                  urgent("а##а: А, #, #, А"),
                  urgent("Вам на «А». Вы назвали 1 город, компьютер 2 города. Ваш ход."),
                  urgent("а##а"), kYourA, polite("Город «аб01а» уже назван"), kGivingUpHeld,
                  polite("Компьютер выиграл!!!!!"),
                  polite("Вы сдались. Нажмите любую клавишу, чтобы вернуться в меню.")}),
            menu())},
      // Held till Enter, the press is told of at once, by F4 before the
      // state and by F2 again; then the game is given up as ever.
      {"GivingUpHeldTillTheLineEnds",
       kIntoGame + "type аб\nkey F10\nkey F4\nkey F2\nkey Enter\nkey Space\n",
       then(then(game_opens,
                 {kGivingUpHeld, kGivingUpHeld,
                  polite("Вам на «А». Вы назвали 0 городов, компьютер 1 город. Ваш ход."),
                  kGivingUpHeld, polite("Компьютер выиграл!!!!!"),
                  polite("Вы сдались. Нажмите любую клавишу, чтобы вернуться в меню.")}),
            menu())},
      {"Farewell",
       std::string(kSkipIntro) + "key Up\nkey Enter\n",
       {urgent("Выход, 4 из 4"), kFarewell}},
      // The cat animation says nothing.
      {"ComputerOutOfCities", kIntoGame + typed("аш") + typed("яш") + kSkipCat + "key Space\n",
       then(then(game_opens,
                 {polite("шуя"), polite("Вам на «Я»"), polite("Вы выиграли!"),
                  polite("Поздравляем."),
                  polite("У компьютера не осталось городов на «Ш». Нажмите любую клавишу, "
                         "чтобы вернуться в меню.")}),
            menu())},
      {"AddingCities",
       kIntoAdding + typed("абвгд") + typed("д") + typed("аб01а") + "key Space\n" + typed("Абв") +
           typed("1") + typed("абвге") + typed("н"),
       then({urgent("Игра, 2 из 4"), urgent("Добавить город, 3 из 4"), polite("введите город?"),
             polite("Город «абвгд» добавлен."), polite("Еще город д/н?"), polite("введите город?"),
             polite("Такой город в списке есть."), polite("Нажмите любую клавишу."),
             polite("введите город?"), polite("Города вводятся строчными буквами"),
             polite("введите город?"), polite("На «1» города не начинаются"),
             polite("введите город?"), polite("Город «абвге» добавлен."), polite("Еще город д/н?")},
            menu())},
  };
  // Twenty exchanges fill a page; after the twenty-first the page starts
  // afresh with its frame's title, then the computer's city.
  Scripted page{"PageBreak", kIntoGame, game_opens};
  for (int i = 1; i <= 21; ++i) {
    page.script += answer(i);
    if (i == 21) page.said.push_back(polite("KRAVIT"));
    page.said.push_back(kComputersCity);
    page.said.push_back(kYourA);
  }
  all.push_back(page);
  return all;
}

class SpeechLogTest : public ::testing::TestWithParam<Scripted> {
 protected:
  SpeechLogTest() : cities_(run_.directory()) {
    for (int i = 1; i <= 31; ++i) cities_.master_city(i, "а" + two_digits(i) + "а");
    for (int i = 1; i <= 40; ++i) cities_.player_city("аб" + two_digits(i) + "а");
    cities_.player_city("аш");
    cities_.player_city("яш");
    cities_.master_city(282, "шуя");
    cities_.write_all();
  }

  std::vector<SpokenLine> said(const std::string& script) {
    const auto log = run_.io() / "speech.log";
    const Outcome r = run_.run(KRAVIT_BINARY, script, {{"KRAVIT_SPEECH_LOG", log.string()}});
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    return spoken_lines(log);
  }

  HeadlessRunner run_;
  CityFixture cities_;
};

TEST_P(SpeechLogTest, SaysTheseLines) {
  EXPECT_TRUE(said_exactly(said(GetParam().script), then(title_and_menu(), GetParam().said)));
}

INSTANTIATE_TEST_SUITE_P(Scripts, SpeechLogTest, ::testing::ValuesIn(scripts()),
                         [](const auto& info) { return info.param.name; });

// The title's lines come through the launch protocol: one as it starts,
// before the flight, and one once its tiles have landed (the flight is 480
// ticks; the program runs a little ahead of its tones), nothing between;
// the clock of every line is the game's, so the log never goes back in
// time.
TEST_F(SpeechLogTest, TheTitleSpeaksBeforeItsFlightAndWhenTheTilesHaveLanded) {
  const std::vector<SpokenLine> lines =
      said(kIntoGame + answer(1) + "wait 100\n" + answer(2) + "key F10\nkey Enter\nkey Space\n");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(matches(kTitleStarts, lines[0])) << as_log(lines);
  EXPECT_EQ(lines[0].seconds, 0);
  EXPECT_TRUE(matches(kTitle, lines[1])) << as_log(lines);
  EXPECT_GE(lines[1].seconds, 470 * kSecondsPerTick);
  EXPECT_LE(lines[1].seconds, 481 * kSecondsPerTick);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_LE(lines[i - 1].seconds, lines[i].seconds) << "line " << i + 1 << "\n" << as_log(lines);
  // The wait between the two answers is in the times of what follows it.
  const double last = lines.back().seconds;
  EXPECT_GE(last - lines[1].seconds, 100 * kSecondsPerTick) << as_log(lines);
}

// "Выход": the farewell is said as the tune starts, so it is heard over
// the tune and not after it, when the program is gone.
TEST_F(SpeechLogTest, TheFarewellIsSaidAsTheTuneStarts) {
  const auto log = run_.io() / "speech.log";
  const Outcome r =
      run_.run(KRAVIT_BINARY, std::string(kSkipIntro) + "key Up\nkey Enter\nwait 200\n",
               {{"KRAVIT_SPEECH_LOG", log.string()}, {"KRAVIT_SOUND_LOG", "sound.log"}});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  const std::vector<SpokenLine> lines = spoken_lines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(matches(kFarewell, lines.back())) << as_log(lines);
  // The first entry that is not the title's pacing: the tune's (the key
  // pressed during the flight cut the title's own before it sounded).
  std::istringstream sound(run_.file_bytes("sound.log"));
  double start = 0, length = 0, frequency = 20000;
  while (frequency == 20000 && sound >> start >> length >> frequency) {
  }
  ASSERT_NE(frequency, 20000) << run_.file_bytes("sound.log");
  EXPECT_NEAR(lines.back().seconds, start, 1e-5);
}

// With speech on, F2, F3 and F4 are the speech channel's: wherever they
// are pressed, the game draws and plays exactly what it does without them.
TEST(SpeechRequestsInAGame, ChangeNoPixelAndNoSound) {
  const auto played = [](const std::string& r) {
    const std::string script = kIntoGame + r + answer(1) + r + "shot game.png\n" + r + "key F10\n" +
                               r + "key Enter\n" + r + "shot lost.png\nkey Space\n" + r +
                               "shot menu.png\nkey Enter\n" + r + "shot rules.png\nkey Space\n" +
                               "key Up\n" + r + "key Enter\n";
    HeadlessRunner run;
    CityFixture cities(run.directory());
    for (int i = 1; i <= 31; ++i) cities.master_city(i, "а" + two_digits(i) + "а");
    cities.player_city("аб01а");
    cities.write_all();
    const Outcome o =
        run.run(KRAVIT_BINARY, script,
                {{"KRAVIT_SOUND_LOG", "sound.log"}, {"KRAVIT_SPEECH_LOG", "speech.log"}});
    EXPECT_EQ(o.exit_status, 0) << o.standard_error;
    std::vector<std::string> files;
    for (const char* file : {"game.png", "lost.png", "menu.png", "rules.png", "sound.log"}) {
      files.push_back(run.file_bytes(file));
      EXPECT_FALSE(files.back().empty()) << file;
    }
    return files;
  };
  EXPECT_TRUE(played("key F2\nkey F3\nkey F4\n") == played(""));
}

// The held F10 and its line change nothing but the speech: the same
// screens while the line is typed, after Enter and back in the menu, the
// same sound to the farewell's last note, the same status as with speech
// off (where F4 and F2 would be typed, so they are pressed with speech on
// only).
TEST(SpeechRequestsInAGame, AHeldGiveUpChangesNoPixelNoSoundAndNoStatus) {
  const auto played = [](const std::string& keys, const std::string& speech_log) {
    const std::string script = kIntoGame + "type аб\n" + keys +
                               "shot typing.png\nkey Enter\nshot lost.png\nkey Space\n"
                               "shot menu.png\nkey Up\nkey Enter\nwait 200\n";
    HeadlessRunner run;
    CityFixture cities(run.directory());
    for (int i = 1; i <= 31; ++i) cities.master_city(i, "а" + two_digits(i) + "а");
    cities.write_all();
    const Outcome o =
        run.run(KRAVIT_BINARY, script,
                {{"KRAVIT_SOUND_LOG", "sound.log"}, {"KRAVIT_SPEECH_LOG", speech_log}});
    std::vector<std::string> files = {std::to_string(o.exit_status)};
    for (const char* file : {"typing.png", "lost.png", "menu.png", "sound.log"}) {
      files.push_back(run.file_bytes(file));
      EXPECT_FALSE(files.back().empty()) << file;
    }
    return files;
  };
  EXPECT_TRUE(played("key F10\nkey F4\nkey F2\nkey F10\n", "speech.log") ==
              played("key F10\n", ""));
}

// With speech off every function key ends the rules page's wait for any
// key, as Space does; with speech on F2 says the page again and it stays.
TEST(SpeechRequestsInAGame, FunctionKeysEndTheRulesPageWithSpeechOff) {
  const auto shots = [](const std::string& key, const char* speech_log) {
    HeadlessRunner run;
    const Outcome o =
        run.run(KRAVIT_BINARY,
                std::string(kSkipIntro) + "key Enter\nshot rules.png\n" + key + "shot after.png\n",
                {{"KRAVIT_SPEECH_LOG", speech_log}});
    EXPECT_EQ(o.exit_status, 0) << o.standard_error;
    return std::vector<std::string>{run.file_bytes("rules.png"), run.file_bytes("after.png"),
                                    *speech_log ? run.file_bytes(speech_log) : ""};
  };
  const std::vector<std::string> space = shots("key Space\n", "");
  ASSERT_NE(space[0], space[1]);
  for (int f = 1; f <= 12; ++f) {
    SCOPED_TRACE("F" + std::to_string(f));
    EXPECT_TRUE(shots("key F" + std::to_string(f) + "\n", "") == space);
  }
  const std::vector<std::string> unasked = shots("", "speech.log");
  const std::vector<std::string> asked = shots("key F2\n", "speech.log");
  EXPECT_EQ(asked[1], space[0]);  // the rules page, still
  EXPECT_EQ(asked[1], unasked[1]);
  EXPECT_GT(asked[2].size(), unasked[2].size());  // said again
  EXPECT_EQ(asked[2].substr(0, unasked[2].size()), unasked[2]);
}

// The title alone says the same lines into its own log: in the game the
// lines came from it, through the game's host.
TEST_F(SpeechLogTest, TheTitleAloneSaysItsLinesItself) {
  const auto log = run_.io() / "start.log";
  const Outcome r = run_.run(START_BINARY, kSkipIntro, {{"KRAVIT_SPEECH_LOG", log.string()}});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  EXPECT_TRUE(said_exactly(spoken_lines(log), {kTitleStarts, kTitle}));
}

// Every program refuses a speech log it cannot write, before it starts.
TEST(SpeechLogVariable, ALogThatCannotBeWrittenEndsEveryProgramWithStatusTwo) {
  for (const char* program : {KRAVIT_BINARY, START_BINARY, WIN_BINARY})
    for (const char* path : {"/dev/full", "."}) {
      SCOPED_TRACE(std::string(program) + " " + path);
      HeadlessRunner run;
      const Outcome r = run.run(program, kSkipIntro, {{"KRAVIT_SPEECH_LOG", path}});
      EXPECT_EQ(r.exit_status, console::kExitHostFailure) << r.standard_error;
      EXPECT_NE(r.standard_error.find("KRAVIT_SPEECH_LOG"), std::string::npos) << r.standard_error;
    }
}

// The suite's second pass (KRAVIT_SPEECH_LOG set for the whole suite) runs
// every screen and sound test with speech on: a run that names no log of
// its own is given one, and the program really speaks into it.
TEST(SuiteWithSpeech, ARunNamingNoLogSpeaksIntoTheOneItIsGiven) {
  const char* suite = std::getenv("KRAVIT_SPEECH_LOG");
  if (!suite || !*suite) GTEST_SKIP() << "the suite runs without KRAVIT_SPEECH_LOG";
  HeadlessRunner run;
  const Outcome r = run.run(KRAVIT_BINARY, kSkipIntro);
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  ASSERT_FALSE(r.speech_log.empty());
  EXPECT_TRUE(said_exactly(spoken_lines(r.speech_log), title_and_menu()));
}

}  // namespace
}  // namespace kravit_test
