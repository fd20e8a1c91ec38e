/*
 * Turns a script's text into the list of commands the headless host carries out, one per line, in
 * script order. The parser cuts a line off the front, skips blank ones and those starting with #,
 * picks the command by its first word and checks its argument. Characters become key presses
 * through code page 866 and the scan code tables. The first bad line throws, so a caller gets a
 * whole script or nothing.
 */
#include "script.h"

#include <charconv>
#include <stdexcept>

#include "../../cp866.h"
#include "../kit/pc_keys.h"

namespace console::host {

namespace {
// Strips \r at the end as well, so a CRLF script reads like an LF one. The result is a view into
// the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

KeyPress typed(std::uint8_t character) { return {character, scan_code_of(character)}; }

[[noreturn]] void bad_line(std::size_t number, const std::string& why) {
  throw std::runtime_error("script line " + std::to_string(number) + ": " + why);
}
}  // namespace

std::vector<Command> parse_script(std::string_view text) {
  std::vector<Command> commands;
  std::size_t number = 0;
  std::int64_t waited = 0;  // ticks, never above kLongestScriptWaitTicks
  while (!text.empty()) {
    // Without a final newline `end` is npos: substr then takes all that is left and the next line
    // empties `text`, which ends the loop.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view stripped = trim(line);
    if (stripped.empty() || stripped.front() == '#') continue;
    const std::size_t space = stripped.find_first_of(" \t");
    const std::string_view verb = stripped.substr(0, space);
    // `type` keeps its text as written, blanks included, after one separator.
    const std::string_view raw_rest = space == std::string_view::npos
                                          ? std::string_view{}
                                          : line.substr(line.find(verb) + verb.size() + 1);
    const std::string_view argument = trim(raw_rest);
    Command command;
    if (verb == "key") {
      command.kind = Command::Kind::keys;
      if (const auto key = named_key(argument)) {
        command.keys.push_back(*key);
      } else {
        // A name that named_key does not know must be exactly one character of code page 866.
        const auto bytes = utf8_to_cp866(argument);
        if (!bytes || bytes->size() != 1)
          bad_line(number, "unknown key \"" + std::string(argument) + "\"");
        command.keys.push_back(typed(static_cast<std::uint8_t>((*bytes)[0])));
      }
    } else if (verb == "type") {
      command.kind = Command::Kind::keys;
      const auto bytes = utf8_to_cp866(raw_rest);
      if (!bytes) bad_line(number, "text that code page 866 cannot hold");
      for (const char c : *bytes) command.keys.push_back(typed(static_cast<std::uint8_t>(c)));
    } else if (verb == "wait") {
      command.kind = Command::Kind::wait;
      const auto [ptr, ec] =
          std::from_chars(argument.data(), argument.data() + argument.size(), command.ticks);
      // The pointer check refuses trailing characters: "12x" parses as 12 but stops at the x.
      // Numbers too big for 64 bits come back as an error in `ec`.
      if (ec != std::errc{} || ptr != argument.data() + argument.size() || command.ticks < 0)
        bad_line(number, "wait needs a number of ticks");
      // Subtracting from the limit cannot overflow, where adding to `waited` could. With
      // 999,999,999,990 ticks waited, 10 more pass and 11 are refused.
      if (command.ticks > kLongestScriptWaitTicks - waited)
        bad_line(number, "the waits add up to more than " +
                             std::to_string(kLongestScriptWaitTicks) + " ticks");
      waited += command.ticks;
    } else if (verb == "shot") {
      command.kind = Command::Kind::shot;
      command.path = std::string(argument);
      if (command.path.empty()) bad_line(number, "shot needs a file name");
    } else if (verb == "end") {
      // Parsing goes on after `end`, so a bad line below it still throws.
      command.kind = Command::Kind::end;
    } else {
      bad_line(number, "unknown command \"" + std::string(verb) + "\"");
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace console::host
