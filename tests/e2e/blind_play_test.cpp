// A whole game played from the speech log alone, as a player who cannot
// see the screen would: never a shot, only what the game says, and the
// player's own lists of cities on disk. Through the menu by the items it
// names, five turns each on the letter it asks for, then giving up, and
// out of the menu again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "game/city_lists.h"
#include "spoken_lines.h"
#include "support/cp866_text.h"
#include "support/game_scripts.h"
#include "support/headless_runner.h"

namespace kravit_test {
namespace {

namespace fs = std::filesystem;

std::string lower_case(std::string_view utf8_text) {
  std::string bytes = cp866(utf8_text);
  for (char& c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x8F)
      c = static_cast<char>(b + 0x20);  // А-П
    else if (b >= 0x90 && b <= 0x9F)
      c = static_cast<char>(b + 0x50);  // Р-Я
    else if (b == 0xF0)
      c = static_cast<char>(0xF1);  // Ё
  }
  return utf8(bytes);
}

// The letter a city hands on, by the game's rule as the player knows it:
// its last letter, passing over ё, ъ, ы and ь at its end (UTF-8 in and out).
std::string handed_on(std::string_view city) {
  std::string bytes = cp866(lower_case(city));
  while (!bytes.empty() && std::string("\xF1\xEA\xEB\xEC").find(bytes.back()) != std::string::npos)
    bytes.pop_back();
  return bytes.empty() ? std::string() : utf8(bytes.substr(bytes.size() - 1));
}

std::string first_letter(std::string_view city) {
  return utf8(cp866(lower_case(city)).substr(0, 1));
}

bool starts_with(const SpokenLine& line, std::string_view text) {
  return line.text.starts_with(text);
}

// The letter of "Вам на «К»", in lower case as the lists have it; empty
// for any other line.
std::string asked_letter(const SpokenLine& line) {
  const std::string_view before = "Вам на «", after = "»";
  const std::string_view text = line.text;
  if (!text.starts_with(before) || !text.ends_with(after)) return {};
  return lower_case(text.substr(before.size(), text.size() - before.size() - after.size()));
}

// The headless host reads its script whole when the program starts, so a
// player who decides each key from what was said cannot feed it keys as it
// goes. But the same keys at the same clock (KRAVIT_CLOCK) give the same
// game, so each decision replays the game from its start with the keys
// decided so far and the new one: the log then holds what was said before
// and what the new key made the game say.
class BlindPlayer {
 public:
  BlindPlayer() {
    for (const auto& entry : fs::directory_iterator(KRAVIT_DATA_DIR))
      if (entry.is_regular_file() && entry.path().extension() == ".dat")
        fs::copy_file(entry.path(), run_.directory() / entry.path().filename());
  }

  // Plays the keys so far and `more`; what the game said after them is news.
  void play(const std::string& more) {
    script_ += more;
    const fs::path log = run_.io() / "speech.log";
    const Outcome r = run_.run(KRAVIT_BINARY, script_,
                               {{"KRAVIT_SPEECH_LOG", log.string()}, {"KRAVIT_CLOCK", "09:30:15"}});
    exit_status_ = r.exit_status;
    const std::vector<SpokenLine> lines = spoken_lines(log);
    ASSERT_EQ(r.exit_status, 0) << r.standard_error;
    ASSERT_GE(lines.size(), heard_) << "a replay said less than the run before it";
    for (std::size_t i = 0; i < heard_; ++i)
      ASSERT_EQ(lines[i].text, log_[i].text) << "a replay went another way at line " << i + 1;
    log_ = lines;
  }

  // What was said since the last look.
  std::vector<SpokenLine> news() {
    std::vector<SpokenLine> fresh(log_.begin() + static_cast<std::ptrdiff_t>(heard_), log_.end());
    heard_ = log_.size();
    return fresh;
  }

  // The last line of the log that starts with `text`, or nothing.
  const SpokenLine* last(std::string_view text) const {
    for (auto line = log_.rbegin(); line != log_.rend(); ++line)
      if (starts_with(*line, text)) return &*line;
    return nullptr;
  }

  // Down (or Up) in the menu until the item said is `item`, then Enter.
  void choose(std::string_view item, const std::string& move) {
    for (int moves = 0; moves <= 4; ++moves) {
      const SpokenLine* said = last_menu_item();
      ASSERT_NE(said, nullptr) << "the menu named no item";
      if (said->text.starts_with(std::string(item) + ", ")) {
        news();
        return play("key Enter\n");
      }
      play(move);
      if (testing::Test::HasFatalFailure()) return;
    }
    FAIL() << "the menu never named " << item;
  }

  // Every city said before "Вам на «…»": Москва, then the computer's.
  std::set<std::string> cities_said() const {
    std::set<std::string> said;
    for (std::size_t i = 1; i < log_.size(); ++i)
      if (starts_with(log_[i], "Вам на «")) said.insert(log_[i - 1].text);
    return said;
  }

  // The first city of the player's own list for the letter that no one has
  // named yet (the file as the game reads it: code page 866, CR LF).
  std::string city_for(const std::string& letter, const std::set<std::string>& named) const {
    std::ifstream file(run_.directory() / utf8(game::letter_file_name(cp866(letter))),
                       std::ios::binary);
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string city = utf8(line);
      // The game reads the first field of the line typed: no comma, no
      // quote, no leading blank.
      if (city.empty() || city.front() == ' ' || city.find_first_of(",\"") != std::string::npos)
        continue;
      if (!named.contains(city)) return city;
    }
    return {};
  }

  const std::string& script() const { return script_; }
  const std::vector<SpokenLine>& log() const { return log_; }

 private:
  const SpokenLine* last_menu_item() const {
    for (auto line = log_.rbegin(); line != log_.rend(); ++line)
      if (line->text.ends_with(" из 4")) return &*line;
    return nullptr;
  }

  HeadlessRunner run_;
  std::string script_;
  std::vector<SpokenLine> log_;
  std::size_t heard_ = 0;
  int exit_status_ = -1;
};

TEST(BlindPlay, FiveTurnsAndGivingUpFromTheSpeechLogAlone) {
  BlindPlayer player;
  // The title says at once what it is and how long it lasts, and once its
  // tiles have landed that a key ends it.
  player.play("");
  const std::vector<SpokenLine> start = player.news();
  ASSERT_EQ(start.size(), 1u) << as_log(start);
  EXPECT_TRUE(start[0].text.starts_with("Заставка KRAVIT, около 26 секунд.")) << start[0].text;
  player.play("wait 500\n");
  ASSERT_NE(player.last("Кравит. Нажмите любую клавишу"), nullptr) << as_log(player.log());
  player.play("key Enter\n");
  player.choose("Игра", "key Down\n");
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  std::set<std::string> typed_cities;
  for (int turn = 1; turn <= 5 && !testing::Test::HasFailure(); ++turn) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    const SpokenLine* asked = player.last("Вам на «");
    ASSERT_NE(asked, nullptr) << "the game never said the letter";
    const std::string letter = asked_letter(*asked);
    std::set<std::string> named = player.cities_said();
    named.insert(typed_cities.begin(), typed_cities.end());
    const std::string city = player.city_for(letter, named);
    ASSERT_FALSE(city.empty()) << "no city left on «" << letter << "»";
    ASSERT_EQ(first_letter(city), letter);
    typed_cities.insert(city);
    player.news();
    player.play(typed(city));
    // Accepted: the computer's city on the letter ours hands on, and the
    // letter its city hands on asked of us.
    const std::vector<SpokenLine> said = player.news();
    ASSERT_EQ(said.size(), 2u) << "after " << city << ":\n" << as_log(said);
    EXPECT_EQ(first_letter(said[0].text), handed_on(city)) << said[0].text;
    EXPECT_EQ(asked_letter(said[1]), handed_on(said[0].text)) << said[1].text;
  }

  // F10 while the city is being typed: the game says at once that Enter
  // will end it, and F4 says so before where the game stands.
  player.play("key F10\n");
  const std::string held = "Сдаться? Игра закончится после Enter.";
  EXPECT_TRUE(said_exactly(player.news(), {urgent(held)}));
  player.play("key F4\n");
  const std::vector<SpokenLine> state = player.news();
  ASSERT_EQ(state.size(), 2u) << as_log(state);
  EXPECT_TRUE(matches(urgent(held), state[0])) << as_log(state);
  EXPECT_TRUE(state[1].text.starts_with("Вам на «")) << as_log(state);
  player.play("key Enter\n");
  EXPECT_TRUE(said_exactly(player.news(),
                           {polite("Компьютер выиграл!!!!!"),
                            polite("Вы сдались. Нажмите любую клавишу, чтобы вернуться в меню.")}));
  // Back in the menu, and out of the game by its last item.
  player.play("key Space\n");
  ASSERT_NE(player.last("Правила, 1 из 4"), nullptr);
  player.choose("Выход", "key Up\n");
  EXPECT_TRUE(said_exactly(player.news(), {polite("До свидания!")}));

  if (testing::Test::HasFailure())
    std::cout << "The script:\n" << player.script() << "The speech log:\n" << as_log(player.log());
}

}  // namespace
}  // namespace kravit_test
