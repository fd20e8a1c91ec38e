/*
 * Translates between characters, PC scan codes and key names by searching two constant tables from
 * the top. The first holds the main block's keys with their US characters and the Russian ones on
 * the same keys; scan_code_of searches it by character and russian_character by scan code. The
 * second holds the keys a script calls by name, and only named_key reads it.
 */
#include "pc_keys.h"

#include <array>

#include "../../cp866.h"

namespace console::host {

namespace {
using namespace console::literals;

struct MainKey {
  std::uint8_t scan;
  char latin, latin_shifted;
  std::string_view russian;  // lower then upper case, code page 866; empty: same as Latin
};

// The keys of the main block, the Russian layout's letters on them; its
// full stop and comma sit on the slash key.
const std::array<MainKey, 47> kMainKeys = {{
    {41, '`', '~', "ёЁ"_866}, {2, '1', '!', {}},        {3, '2', '@', {}},
    {4, '3', '#', {}},        {5, '4', '$', {}},        {6, '5', '%', {}},
    {7, '6', '^', {}},        {8, '7', '&', {}},        {9, '8', '*', {}},
    {10, '9', '(', {}},       {11, '0', ')', {}},       {12, '-', '_', {}},
    {13, '=', '+', {}},       {16, 'q', 'Q', "йЙ"_866}, {17, 'w', 'W', "цЦ"_866},
    {18, 'e', 'E', "уУ"_866}, {19, 'r', 'R', "кК"_866}, {20, 't', 'T', "еЕ"_866},
    {21, 'y', 'Y', "нН"_866}, {22, 'u', 'U', "гГ"_866}, {23, 'i', 'I', "шШ"_866},
    {24, 'o', 'O', "щЩ"_866}, {25, 'p', 'P', "зЗ"_866}, {26, '[', '{', "хХ"_866},
    {27, ']', '}', "ъЪ"_866}, {30, 'a', 'A', "фФ"_866}, {31, 's', 'S', "ыЫ"_866},
    {32, 'd', 'D', "вВ"_866}, {33, 'f', 'F', "аА"_866}, {34, 'g', 'G', "пП"_866},
    {35, 'h', 'H', "рР"_866}, {36, 'j', 'J', "оО"_866}, {37, 'k', 'K', "лЛ"_866},
    {38, 'l', 'L', "дД"_866}, {39, ';', ':', "жЖ"_866}, {40, '\'', '"', "эЭ"_866},
    {43, '\\', '|', {}},      {44, 'z', 'Z', "яЯ"_866}, {45, 'x', 'X', "чЧ"_866},
    {46, 'c', 'C', "сС"_866}, {47, 'v', 'V', "мМ"_866}, {48, 'b', 'B', "иИ"_866},
    {49, 'n', 'N', "тТ"_866}, {50, 'm', 'M', "ьЬ"_866}, {51, ',', '<', "бБ"_866},
    {52, '.', '>', "юЮ"_866}, {53, '/', '?', ".,"},
}};

struct NamedKey {
  std::string_view name;
  KeyPress press;
};

// A press is a character code, 0 where the key types none, then a scan code: Enter is 13 and 28.
const std::array<NamedKey, 27> kNamedKeys = {{
    {"Enter", {13, 28}}, {"Esc", {27, 1}},  {"Backspace", {8, 14}}, {"Tab", {9, 15}},
    {"Space", {32, 57}}, {"Up", {0, 72}},   {"Down", {0, 80}},      {"Left", {0, 75}},
    {"Right", {0, 77}},  {"Home", {0, 71}}, {"End", {0, 79}},       {"PgUp", {0, 73}},
    {"PgDn", {0, 81}},   {"Ins", {0, 82}},  {"Del", {0, 83}},       {"F1", {0, 59}},
    {"F2", {0, 60}},     {"F3", {0, 61}},   {"F4", {0, 62}},        {"F5", {0, 63}},
    {"F6", {0, 64}},     {"F7", {0, 65}},   {"F8", {0, 66}},        {"F9", {0, 67}},
    {"F10", {0, 68}},    {"F11", {0, 87}},  {"F12", {0, 88}},
}};
}  // namespace

std::uint8_t scan_code_of(std::uint8_t character) {
  // Space, Enter and Tab have no row in kMainKeys, so they are answered first.
  if (character == ' ') return 57;
  if (character == 13) return 28;
  if (character == 9) return 15;
  // The first row with the character wins: a full stop is found on key 52, as Latin, before the
  // Russian one on key 53 is reached.
  for (const MainKey& key : kMainKeys) {
    if (static_cast<std::uint8_t>(key.latin) == character ||
        static_cast<std::uint8_t>(key.latin_shifted) == character)
      return key.scan;
    // The cast matters where char is signed: a Russian letter's byte is then negative and would
    // never equal the unsigned character.
    for (const char r : key.russian)
      if (static_cast<std::uint8_t>(r) == character) return key.scan;
  }
  return 0;
}

std::optional<std::uint8_t> russian_character(std::uint8_t scan, bool shifted) {
  for (const MainKey& key : kMainKeys) {
    if (key.scan != scan) continue;
    if (key.russian.empty()) return std::nullopt;
    // A row's Russian text must be empty or two bytes long, or the index with Shift runs past it.
    return static_cast<std::uint8_t>(key.russian[shifted ? 1 : 0]);
  }
  return std::nullopt;
}

std::optional<KeyPress> named_key(std::string_view name) {
  for (const NamedKey& key : kNamedKeys)
    if (key.name == name) return key.press;
  return std::nullopt;
}

}  // namespace console::host
