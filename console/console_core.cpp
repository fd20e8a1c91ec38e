#include "console_core.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "circle.h"
#include "drawing_string.h"
#include "errors.h"
#include "flood_fill.h"
#include "lines.h"

namespace console {

namespace {
Console* g_active = nullptr;

[[noreturn]] void illegal_function_call() { throw RuntimeError(kIllegalFunctionCall); }

constexpr int kHighestColour = 15;
constexpr int kHighestPaletteValue = 63;  // six bits of EGA colour
constexpr int kMostSpaces = 255;          // the count is one byte

// The generator's step: state * multiplier + 1, modulo 2^32.
constexpr std::uint32_t kRandomMultiplier = 134775813u;
constexpr std::uint32_t kRandomIncrement = 1u;
constexpr double kRandomScale = 2147483648.0;  // 2^31: results lie in [0, 1)

constexpr std::int64_t kTicksPerDay = 0x1800B0;  // the BIOS clock's midnight rollover
constexpr double kSecondsPerTick = 0.054925493219799;

// Empty polls with other operations between them before one lets the host
// wait: far more than any of the programs makes between two waits, so
// their runs keep their times, and few enough that a polling loop sees
// its clock move within a tick or two of its own pace.
constexpr int kEmptyPollsBeforeAWait = 64;

// A command processor's command line holds no more of the name.
constexpr std::size_t kLongestProgramName = 124;

bool is_colour(int c) { return c >= 0 && c <= kHighestColour; }
}  // namespace

Console::Console(host::Host& host, const ProgramDescription& program)
    : host_(host), program_(program), sound_(host, program.sound), speech_(host) {}

Console& Console::active() {
  // A programming error of the caller's, not a run-time error of the program.
  if (g_active == nullptr)
    throw std::logic_error("console::Console::active(): no console is active for this operation");
  return *g_active;
}
Console::Activation::Activation(Console& console) : previous_(g_active) { g_active = &console; }
Console::Activation::~Activation() { g_active = previous_; }

Console::Step::Step(Console& console, Draws draws) : console_(console), draws_(draws) {
  ++console_.operations_;
  if (console_.host_.closed()) throw ProgramClosed();
  console_.take_host_keys();
  // A check point: a press held meanwhile has its handler run now or next.
  console_.held_press_said_.reset();
  console_.keyboard_.run_due_handler();
}

std::optional<KeyPress> Console::take_host_key() {
  for (;;) {
    const auto press = host_.take_key();
    // A trapped key is the program's even while speech is on.
    if (!press || !host_.speech_on() || keyboard_.trapped(press->scan) ||
        !speech_.answer(*press, held_press_line()))
      return press;
  }
}

std::string_view Console::held_press_line() const {
  if (!held_press_said_ || !keyboard_.due(*held_press_said_)) return {};
  return held_press_lines_.at(*held_press_said_);
}

void Console::take_host_keys(bool handlers_wait) {
  while (const auto press = take_host_key()) {
    const auto key = keyboard_.accept(*press);
    if (!handlers_wait || !key || !keyboard_.due(*key)) continue;
    // The screen shows nothing of a press held till the wait ends: the
    // player hears at once what it will do.
    const auto line = held_press_lines_.find(*key);
    if (line == held_press_lines_.end() || line->second.empty()) continue;
    speech_.announce(screen_, line->second, host::Urgency::urgent);
    held_press_said_ = key;
  }
}

// Only a line input blocks: no check point comes until its Enter.
KeyPress Console::block_until_key() {
  speech_.program_waits(screen_);
  for (;;) {
    take_host_keys(true);
    if (const auto press = keyboard_.take()) return *press;
    if (host_.closed()) throw ProgramClosed();
    host_.wait(std::nullopt);
  }
}

void Console::show() {
  host_.present({screen_.width(), screen_.height(), screen_.pixels(), screen_.palette(),
                 screen_.characters()});
}

int Console::colour_or_foreground(std::optional<int> colour) const {
  const int c = colour.value_or(screen_.foreground);
  if (!is_colour(c)) illegal_function_call();
  return c;
}

void Console::set_screen_mode(int mode) {
  Step step(*this, Draws::yes);
  // Only a graphics mode already selected makes this a no-op: the text
  // state's record, 0, is no mode a program may select.
  if (screen_.is_graphics() && mode == screen_.mode()) return;  // nothing to hand over
  if (!screen_.set_mode(mode)) illegal_function_call();
  forget_column_names();
  step.finish();
}

void Console::name_columns(std::span<const host::Host::ColumnName> names) {
  columns_named_ = !names.empty();
  host_.columns_named(names);
}

void Console::forget_column_names() {
  if (std::exchange(columns_named_, false)) host_.columns_named({});
}

void Console::clear_screen() {
  Step step(*this, Draws::yes);
  forget_column_names();
  screen_.clear();
  step.finish();
}

void Console::set_colours(int foreground, int background) {
  Step step(*this, Draws::yes);
  if (!is_colour(foreground) || background < 0 || background > kHighestPaletteValue)
    illegal_function_call();
  screen_.foreground = foreground;
  screen_.set_palette_register(0, static_cast<std::uint8_t>(background));
  step.finish();
}

void Console::move_cursor(int row, int column) {
  Step step(*this, Draws::no);
  if (row < 1 || row > screen_.text_rows() || column < 1 || column > kTextColumns)
    illegal_function_call();
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

void Console::print_text(std::string_view text) {
  Step step(*this, Draws::yes);
  screen_.print(text);
  step.finish();
}

void Console::new_line() {
  Step step(*this, Draws::yes);
  screen_.new_line();
  step.finish();
}

void Console::print_spaces(int count) {
  Step step(*this, Draws::yes);
  if (count < 0 || count > kMostSpaces) illegal_function_call();
  screen_.print(std::string(static_cast<std::size_t>(count % kTextColumns), ' '));
  step.finish();
}

std::string Console::poll_key() {
  Step step(*this, Draws::no);  // takes the host's keys
  auto press = keyboard_.take();
  if (!press) {
    speech_.program_waits(screen_);
    // Polled again with nothing in between: the program is waiting for a
    // key, so let the host sleep until one comes (or a tick has passed).
    const bool polled_just_before = last_empty_poll_ == operations_ - 1;
    last_empty_poll_ = operations_;
    ++empty_polls_unwaited_;
    // A program that does something between its polls, reading the clock
    // say, waits too once it has polled in vain often enough; but only
    // until the next poll is due, since it may be waiting for that time
    // rather than for a key. A virtual clock moves only in a wait.
    const bool polled_long_in_vain = empty_polls_unwaited_ >= kEmptyPollsBeforeAWait;
    if (!polled_just_before && !polled_long_in_vain) return {};
    empty_polls_unwaited_ = 0;
    const host::Time asked_at = host_.now();
    if (polled_just_before)
      host_.wait_between_polls(asked_at + host::kUnitsPerTick);
    else
      host_.wait(asked_at + host::kUnitsPerTick);
    bool key_came = false;
    while (const auto arrived = take_host_key()) keyboard_.accept(*arrived), key_came = true;
    // A host may let the wait run on past the next poll, to a key say; the
    // program would have polled once a tick meanwhile, and its polls count
    // among the steps that locate an error, the same on every host.
    const host::Time ticks = (host_.now() - asked_at) / host::kUnitsPerTick;
    const host::Time polls = std::max<host::Time>(0, key_came ? ticks : ticks - 1);
    operations_ += static_cast<long>(
        std::min<host::Time>(polls, std::numeric_limits<long>::max() - operations_));
    last_empty_poll_ = operations_;
    press = keyboard_.take();
    if (!press) return {};
  }
  if (press->character != 0) return std::string(1, static_cast<char>(press->character));
  return std::string{'\0', static_cast<char>(press->scan)};
}

void Console::on_key_event(Key key, KeyHandler handler) {
  Step step(*this, Draws::no);
  keyboard_.set_handler(key, std::move(handler));
}

void Console::key_events_on(Key key) {
  Step step(*this, Draws::no);
  keyboard_.events_on(key);
  tell_trapped_keys();
}

void Console::key_events_off(Key key) {
  Step step(*this, Draws::no);
  keyboard_.events_off(key);
  tell_trapped_keys();
}

void Console::tell_trapped_keys() {
  std::vector<std::uint8_t> now = keyboard_.trapped_scan_codes();
  if (now == told_trapped_) return;
  told_trapped_ = std::move(now);
  host_.keys_trapped(told_trapped_);
}

void Console::release_trapped_keys() {
  if (told_trapped_.empty()) return;
  told_trapped_.clear();
  host_.keys_trapped({});
}

void Console::seed_random(float seed) {
  Step step(*this, Draws::no);
  // The seed's bits as they are (std::bit_cast, which not every standard
  // library this builds with has yet).
  static_assert(sizeof seed == sizeof random_state_);
  std::memcpy(&random_state_, &seed, sizeof seed);
}

double Console::random_unit() {
  Step step(*this, Draws::no);
  random_state_ = random_state_ * kRandomMultiplier + kRandomIncrement;
  // Dropping the lowest bit leaves at most 2^31 - 1, so the result stays below 1. From state 0 the
  // first step gives state 1 and returns 0; the second gives 134775814, halved to 67387907, and
  // returns about 0.0314.
  return static_cast<double>(random_state_ >> 1) / kRandomScale;
}

float Console::timer_seconds() {
  Step step(*this, Draws::no);
  // Integer division keeps whole ticks, so the clock moves in jumps of about 0.055 s. The
  // remainder takes it back to 0 after 1573040 ticks, which is 86400 s to within a hundredth.
  const std::int64_t ticks =
      (host_.start_time_of_day() + host_.now()) / host::kUnitsPerTick % kTicksPerDay;
  return static_cast<float>(static_cast<double>(ticks) * kSecondsPerTick);
}

void Console::draw_line(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  Step step(*this, Draws::yes);
  plot_line(screen_, {x1, y1}, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  step.finish();
}

void Console::draw_line_to(int x2, int y2, std::optional<int> colour) {
  Step step(*this, Draws::yes);
  plot_line(screen_, screen_.last_point, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  step.finish();
}

void Console::draw_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  Step step(*this, Draws::yes);
  plot_box(screen_, {x1, y1}, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  step.finish();
}

void Console::fill_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  Step step(*this, Draws::yes);
  plot_filled_box(screen_, {x1, y1}, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  step.finish();
}

void Console::set_pixel(int x, int y, std::optional<int> colour) {
  Step step(*this, Draws::yes);
  screen_.plot(x, y, colour_or_foreground(colour));
  screen_.last_point = {x, y};
  step.finish();
}

void Console::draw_circle(int x, int y, double radius, std::optional<int> colour,
                          std::optional<double> start_angle, std::optional<double> end_angle,
                          std::optional<double> aspect) {
  Step step(*this, Draws::yes);
  plot_circle(screen_, {x, y}, radius, colour_or_foreground(colour), start_angle, end_angle,
              aspect);
  step.finish();
}

void Console::flood_fill(int x, int y, std::optional<int> fill_colour,
                         std::optional<int> border_colour) {
  Step step(*this, Draws::yes);
  const int fill = colour_or_foreground(fill_colour);
  const int border = colour_or_foreground(border_colour.value_or(fill));
  plot_flood_fill(screen_, {x, y}, fill, border);
  step.finish();
}

void Console::run_drawing_string(std::string_view commands) {
  Step step(*this, Draws::yes);
  console::run_drawing_string(screen_, commands);
  step.finish();
}

void Console::get_image(int x1, int y1, int x2, int y2, ImageBuffer& buffer) {
  Step step(*this, Draws::no);
  capture_image(screen_, {x1, y1}, {x2, y2}, buffer);
}

void Console::put_image(int x, int y, const ImageBuffer& buffer, PutMode mode) {
  Step step(*this, Draws::yes);
  console::put_image(screen_, {x, y}, buffer, mode);
  step.finish();
}

void Console::play_music(std::string_view music) {
  Step step(*this, Draws::no);
  sound_.play_music(music);
}

void Console::sound_tone(double frequency_hz, double duration_ticks) {
  Step step(*this, Draws::no);
  sound_.tone(frequency_hz, duration_ticks);
}

void Console::open_file(std::string_view name, FileMode mode, int channel) {
  Step step(*this, Draws::no);
  files_.open(name, mode, channel);
}

std::string Console::read_item(int channel) {
  Step step(*this, Draws::no);
  return files_.read_item(channel);
}

std::string Console::read_whole_line(int channel) {
  Step step(*this, Draws::no);
  return files_.read_whole_line(channel);
}

bool Console::at_end(int channel) {
  Step step(*this, Draws::no);
  return files_.at_end(channel);
}

void Console::write_line(int channel, std::string_view text) {
  Step step(*this, Draws::no);
  files_.write_line(channel, text);
}

void Console::close_file(int channel) {
  Step step(*this, Draws::no);
  files_.close(channel);
}

void Console::close_all_files() {
  Step step(*this, Draws::no);
  files_.close_all();
}

void Console::run_program(std::string_view name) {
  Step step(*this, Draws::no);
  sound_.cut();
  // The other program has the keyboard and the display while it runs; our
  // key events wait, and our cursor and console state are kept as they are.
  const int row = screen_.cursor_row;
  const int column = screen_.cursor_column;
  forget_column_names();
  host_.launch(name.substr(0, kLongestProgramName), program_.companions);
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

}  // namespace console
