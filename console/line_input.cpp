// input_line: a line typed with echo, an inverted cursor cell, Backspace,
// Left and Esc, then its first field. No key handler runs meanwhile:
// trapped presses only become pending, and the program's line for such a
// held press is said.
#include "line_input.h"

#include "console_core.h"
#include "cp866.h"

namespace console {

namespace {
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEsc = 27;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::string first_field(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  const std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') {
    const std::string_view quoted = rest.substr(1);
    return std::string(quoted.substr(0, quoted.find('"')));
  }
  return std::string(rest.substr(0, rest.find(',')));
}

// The cell the cursor shows on: a pending wrap sits on the last column.
static std::pair<int, int> cursor_cell(const Screen& screen) {
  return {screen.cursor_row, screen.cursor_column == 0 ? kTextColumns : screen.cursor_column};
}

// Back over the last echoed byte: blank its cell and stay on it.
void Console::erase_last_cell() {
  int row = screen_.cursor_row;
  int column = screen_.cursor_column;
  if (column == 0) {
    column = kTextColumns;
  } else if (column > 1) {
    --column;
  } else if (row > 1) {
    --row;
    column = kTextColumns;
  }
  screen_.draw_glyph(row, column, ' ');
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

void Console::echo_typing(host::Host::Echo what, std::string_view cp866) {
  if (host_.speech_on()) host_.echo(what, cp866_to_utf8(cp866));
}

std::string Console::input_line(std::string_view prompt, bool question_mark) {
  Step step(*this, Draws::yes);
  screen_.print(prompt);
  if (question_mark) screen_.print("? ");
  std::string buffer;
  std::pair<int, int> cell{};
  bool cell_shown = false;
  for (;;) {
    if (!cell_shown) {
      cell = cursor_cell(screen_);
      screen_.invert_cell(cell.first, cell.second);
      show();  // the cell shows while the line waits for its key
      cell_shown = true;
    }
    const KeyPress press = block_until_key();
    const bool back =
        press.character == kBackspace || (press.character == 0 && press.scan == kScanLeft);
    const bool edits = back || press.character == kEnter || press.character == kEsc;
    if (!edits && buffer.size() >= kLineCapacity) continue;  // ignored, the cell stays inverted
    screen_.invert_cell(cell.first, cell.second);
    cell_shown = false;
    if (press.character == kEnter) break;
    // The echo is the player's own typing: not read out to them, only
    // handed to a host whose screen reader cannot see it.
    using Echo = host::Host::Echo;
    screen_.speaking = false;
    if (back) {
      if (!buffer.empty()) {
        echo_typing(Echo::erased, std::string_view(buffer).substr(buffer.size() - 1));
        buffer.pop_back();
        erase_last_cell();
      }
    } else if (press.character == kEsc) {
      if (!buffer.empty()) echo_typing(Echo::cleared, buffer);
      for (; !buffer.empty(); buffer.pop_back()) erase_last_cell();
    } else {
      buffer.push_back(static_cast<char>(press.character));
      screen_.print(std::string_view(&buffer.back(), 1));
      echo_typing(Echo::typed, std::string_view(&buffer.back(), 1));
    }
    screen_.speaking = true;
  }
  screen_.new_line();
  step.finish();
  return first_field(buffer);
}

}  // namespace console
