#include "speech.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cp866.h"

namespace console {

namespace {
using host::Urgency;

char32_t upper_case(char32_t c) {
  if (c >= U'а' && c <= U'я') return c - (U'а' - U'А');
  if (c == U'ё') return U'Ё';
  if (c >= U'a' && c <= U'z') return c - (U'a' - U'A');
  return c;
}

// The letters a voice says by their sound would leave unclear.
struct LetterName {
  char32_t upper;
  std::string_view name;
};
constexpr std::array<LetterName, 6> kLetterNames = {{
    {U'Й', "и краткое"},
    {U'Ъ', "твёрдый знак"},
    {U'Ы', "ы"},
    {U'Ь', "мягкий знак"},
    {U'-', "дефис"},
    {U' ', "пробел"},
}};

// The last row ends in a letter and a hyphen: a word goes on below.
bool split_word(const std::vector<std::string>& rows) {
  if (rows.empty() || rows.back().size() < 2 || rows.back().back() != '-') return false;
  const auto before = static_cast<std::uint8_t>(rows.back()[rows.back().size() - 2]);
  return before >= 0x80 && !reads_as_blank(before);  // a Russian letter of code page 866
}
}  // namespace

std::vector<std::string> printed_rows(const Screen& screen) {
  std::vector<std::string> rows;
  if (!screen.has_unread()) return rows;
  const auto characters = screen.characters();
  const auto unread = screen.unread();
  for (std::size_t start = 0; start < characters.size(); start += kTextColumns) {
    std::string row;
    bool in_run = false;
    for (std::size_t cell = start; cell < start + kTextColumns; ++cell) {
      if (unread[cell]) {
        if (!in_run && !row.empty()) row += ' ';  // printed apart: read apart
        row += static_cast<char>(characters[cell]);
      }
      in_run = unread[cell] != 0;
    }
    std::string line = words_of(row);
    if (line.empty()) continue;
    // A word the page split over two rows with a hyphen is read whole.
    if (split_word(rows)) {
      rows.back().pop_back();
      rows.back() += line;
    } else {
      rows.push_back(std::move(line));
    }
  }
  return rows;
}

std::string spelled(std::string_view word) {
  std::string out = std::string(word) + ":";
  const char* separator = " ";
  for (std::size_t at = 0; at < word.size();) {
    const auto c = next_utf8(word, at);
    if (!c) break;  // the programs' own text: never ill-formed
    const char32_t letter = upper_case(*c);
    out += separator;
    separator = ", ";
    const auto* named = std::find_if(kLetterNames.begin(), kLetterNames.end(),
                                     [&](const LetterName& n) { return n.upper == letter; });
    if (named != kLetterNames.end())
      out += named->name;
    else
      append_utf8(out, letter);
  }
  return out;
}

void Speech::say(std::string utf8, Urgency urgency) {
  host_.announce(utf8, urgency);
  said_.push_back(std::move(utf8));
}

void Speech::read_printed(Screen& screen) {
  if (!screen.has_unread()) return;
  for (std::string& row : printed_rows(screen)) say(cp866_to_utf8(row), Urgency::polite);
  screen.mark_read();
}

void Speech::announce(Screen& screen, std::string_view text, Urgency urgency) {
  read_printed(screen);
  say(std::string(text), urgency);
}

void Speech::program_waits(Screen& screen) {
  read_printed(screen);
  if (!said_.empty()) said_last_ = std::exchange(said_, {});
}

// A request cuts off what is being read: the player asked for this now.
void Speech::say_again(const std::vector<std::string>& lines) {
  Urgency urgency = Urgency::urgent;
  for (const std::string& line : lines)
    host_.announce(line, std::exchange(urgency, Urgency::polite));
}

bool Speech::answer(const host::KeyPress& press, std::string_view held) {
  if (press.character != 0) return false;
  using host::SpeechRequest;
  switch (static_cast<SpeechRequest>(press.scan)) {
    case SpeechRequest::repeat:
      say_again(said_.empty() ? said_last_ : said_);
      return true;
    case SpeechRequest::spell:
      say_again({word_.empty() ? std::string("Слово ещё не названо") : spelled(word_)});
      return true;
    case SpeechRequest::state: {
      if (held.empty() && state_.empty()) {
        say_again(said_.empty() ? said_last_ : said_);
        return true;
      }
      // What a waiting press will do comes before where things stand.
      std::vector<std::string> lines;
      if (!held.empty()) lines.emplace_back(held);
      if (!state_.empty()) lines.push_back(state_);
      say_again(lines);
      return true;
    }
  }
  return false;
}

}  // namespace console
