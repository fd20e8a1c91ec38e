#include "console_core.h"

#include <bit>
#include <cstring>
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

constexpr std::int64_t kTicksPerDay = 0x1800B0;  // the BIOS clock's midnight rollover
}  // namespace

Console::Console(host::Host& host, Tuning tuning) : host_(host), tuning_(tuning) {}

Console& Console::active() { return *g_active; }
Console::Activation::Activation(Console& console) : previous_(g_active) { g_active = &console; }
Console::Activation::~Activation() { g_active = previous_; }

// Between two operations of the program: the only place key handlers run,
// at most one per point, the lowest key number first.
void Console::checkpoint() {
  ++operations_;
  if (host_.closed()) throw ProgramClosed();
  take_host_keys();
  const auto key = keyboard_.next_due();
  if (!key) return;
  Keyboard::Trap& trap = keyboard_.trap(*key);
  trap.pending = false;
  trap.enabled = false;
  trap.running = true;
  const KeyHandler handler = trap.handler;  // it may install another one
  if (handler) handler();
  // Not reached when the handler leaves the flow for good: `running` stays.
  Keyboard::Trap& after = keyboard_.trap(*key);
  if (after.running) after.enabled = true;
  after.running = false;
}

void Console::take_host_keys() {
  while (const auto press = host_.take_key()) keyboard_.accept(*press);
}

KeyPress Console::wait_for_key() {
  for (;;) {
    take_host_keys();
    if (const auto press = keyboard_.take()) return *press;
    if (host_.closed()) throw ProgramClosed();
    host_.wait(std::nullopt);
  }
}

void Console::show() {
  host_.present({screen_.width(), screen_.height(), screen_.pixels(), screen_.palette()});
}

int Console::colour_or_foreground(std::optional<int> colour) const {
  const int c = colour.value_or(screen_.foreground);
  if (c < 0 || c > 15) illegal_function_call();
  return c;
}

void Console::set_screen_mode(int mode) {
  checkpoint();
  if (mode == screen_.mode()) return;
  if (!screen_.set_mode(mode)) illegal_function_call();
  show();
}

void Console::clear_screen() {
  checkpoint();
  screen_.clear();
  show();
}

void Console::set_colours(int foreground, int background) {
  checkpoint();
  if (foreground < 0 || foreground > 15 || background < 0 || background > 63)
    illegal_function_call();
  screen_.foreground = foreground;
  screen_.set_palette_register(0, static_cast<std::uint8_t>(background));
  show();
}

void Console::move_cursor(int row, int column) {
  checkpoint();
  if (row < 1 || row > screen_.text_rows() || column < 1 || column > kTextColumns)
    illegal_function_call();
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

void Console::print_text(std::string_view text) {
  checkpoint();
  screen_.print(text);
  show();
}

void Console::new_line() {
  checkpoint();
  screen_.new_line();
  show();
}

void Console::print_spaces(int count) {
  checkpoint();
  if (count < 0 || count > 255) illegal_function_call();
  screen_.print(std::string(static_cast<std::size_t>(count % kTextColumns), ' '));
  show();
}

std::string Console::poll_key() {
  checkpoint();  // takes the host's keys
  auto press = keyboard_.take();
  if (!press) {
    // Polled again with nothing in between: the program is waiting for a
    // key, so let the host sleep until one comes (or a tick has passed).
    const bool polled_just_before = last_empty_poll_ == operations_ - 1;
    last_empty_poll_ = operations_;
    if (!polled_just_before) return {};
    host_.wait(host_.now() + host::kUnitsPerTick);
    take_host_keys();
    press = keyboard_.take();
    if (!press) return {};
  }
  if (press->character != 0) return std::string(1, static_cast<char>(press->character));
  return std::string{'\0', static_cast<char>(press->scan)};
}

void Console::on_key_event(int key, KeyHandler handler) {
  checkpoint();
  if (!trap_scan_code(key)) illegal_function_call();
  keyboard_.trap(key).handler = std::move(handler);
}

void Console::key_events_on(int key) {
  checkpoint();
  if (!trap_scan_code(key)) illegal_function_call();
  Keyboard::Trap& trap = keyboard_.trap(key);
  if (!trap.running) trap.enabled = true;
}

void Console::key_events_off(int key) {
  checkpoint();
  if (!trap_scan_code(key)) illegal_function_call();
  Keyboard::Trap& trap = keyboard_.trap(key);
  trap.enabled = false;
  trap.pending = false;
  trap.running = false;
}

void Console::seed_random(float seed) {
  checkpoint();
  random_state_ = std::bit_cast<std::uint32_t>(seed);
}

double Console::random_unit() {
  checkpoint();
  random_state_ = random_state_ * 134775813u + 1u;
  return static_cast<double>(random_state_ >> 1) / 2147483648.0;
}

float Console::timer_seconds() {
  checkpoint();
  const std::int64_t ticks =
      (host_.start_time_of_day() + host_.now()) / host::kUnitsPerTick % kTicksPerDay;
  return static_cast<float>(static_cast<double>(ticks) * 0.054925493219799);
}

void Console::draw_line(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  checkpoint();
  plot_line(screen_, {x1, y1}, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  show();
}

void Console::draw_line_to(int x2, int y2, std::optional<int> colour) {
  checkpoint();
  plot_line(screen_, screen_.last_point, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  show();
}

void Console::draw_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  checkpoint();
  plot_box(screen_, {x1, y1}, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  show();
}

void Console::fill_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  checkpoint();
  plot_filled_box(screen_, {x1, y1}, {x2, y2}, colour_or_foreground(colour));
  screen_.last_point = {x2, y2};
  show();
}

void Console::set_pixel(int x, int y, std::optional<int> colour) {
  checkpoint();
  screen_.plot(x, y, colour_or_foreground(colour));
  screen_.last_point = {x, y};
  show();
}

void Console::draw_circle(int x, int y, double radius, std::optional<int> colour,
                          std::optional<double> start_angle, std::optional<double> end_angle,
                          std::optional<double> aspect) {
  checkpoint();
  plot_circle(screen_, {x, y}, radius, colour_or_foreground(colour), start_angle, end_angle,
              aspect);
  show();
}

void Console::flood_fill(int x, int y, std::optional<int> fill_colour,
                         std::optional<int> border_colour) {
  checkpoint();
  const int fill = colour_or_foreground(fill_colour);
  const int border = colour_or_foreground(border_colour.value_or(fill));
  plot_flood_fill(screen_, {x, y}, fill, border);
  show();
}

void Console::run_drawing_string(std::string_view commands) {
  checkpoint();
  console::run_drawing_string(screen_, commands);
  show();
}

void Console::get_image(int x1, int y1, int x2, int y2, ImageBuffer& buffer) {
  checkpoint();
  capture_image(screen_, {x1, y1}, {x2, y2}, buffer);
}

void Console::put_image(int x, int y, const ImageBuffer& buffer, PutMode mode) {
  checkpoint();
  console::put_image(screen_, {x, y}, buffer, mode);
  show();
}

void Console::open_file(std::string_view name, FileMode mode, int channel) {
  checkpoint();
  files_.open(name, mode, channel);
}

std::string Console::read_item(int channel) {
  checkpoint();
  return files_.read_item(channel);
}

std::string Console::read_whole_line(int channel) {
  checkpoint();
  return files_.read_whole_line(channel);
}

bool Console::at_end(int channel) {
  checkpoint();
  return files_.at_end(channel);
}

void Console::write_line(int channel, std::string_view text) {
  checkpoint();
  files_.write_line(channel, text);
}

void Console::close_file(int channel) {
  checkpoint();
  files_.close(channel);
}

void Console::close_all_files() {
  checkpoint();
  files_.close_all();
}

void Console::run_program(std::string_view name) {
  checkpoint();
  cut_sound();
  // The other program has the keyboard and the display while it runs; our
  // key events wait, and our cursor and console state are kept as they are.
  const int row = screen_.cursor_row;
  const int column = screen_.cursor_column;
  host_.launch(name.substr(0, 124));
  screen_.cursor_row = row;
  screen_.cursor_column = column;
}

// Entries start where the one before ended, so that a tone queued as soon
// as the queue is empty follows it without a gap even when the program woke
// a moment late; after a real pause the next entry starts now.
static constexpr host::Time kChainSlack = host::kUnitsPerTick / 4;

void Console::forget_played_sound() {
  const host::Time now = host_.now();
  while (!sound_ends_.empty() && sound_ends_.front() <= now) sound_ends_.pop_front();
}

// Waits for the sound queue without running key handlers.
void Console::sound_wait_until(host::Time when) {
  while (host_.now() < when) {
    if (host_.closed()) throw ProgramClosed();
    host_.wait(when);
  }
}

void Console::queue_sound(const Note& note) {
  if (note.length <= 0) return;
  forget_played_sound();
  while (sound_ends_.size() >= kSoundQueueCapacity) {
    sound_wait_until(sound_ends_.front());
    forget_played_sound();
  }
  const host::Time now = host_.now();
  const host::Time start = sound_end_ >= now - kChainSlack ? sound_end_ : now;
  sound_end_ = start + note.length;
  host_.speaker_play({start, note.length, note.frequency});
  sound_ends_.push_back(sound_end_);
}

void Console::play_music(std::string_view music) {
  checkpoint();
  for (const Note& note : parse_music(music, music_, tuning_)) queue_sound(note);
  if (!music_.background) sound_wait_until(sound_end_);
}

void Console::sound_tone(double frequency_hz, double duration_ticks) {
  checkpoint();
  if (frequency_hz < 0 || duration_ticks < 0 || duration_ticks >= 65536) illegal_function_call();
  if (!music_.background) sound_wait_until(sound_end_);
  queue_sound({frequency_hz, tone_length(tuning_, duration_ticks)});
}

void Console::cut_sound() {
  const host::Time now = host_.now();
  if (sound_end_ > now) host_.speaker_cut(now);
  sound_ends_.clear();
  sound_end_ = std::min(sound_end_, now);
}

void Console::finish_closed() {
  files_.close_all();
  cut_sound();
  host_.restore_display();
}

void Console::finish_sound() {
  if (tuning_ == Tuning::game) {
    try {
      sound_wait_until(sound_end_);
    } catch (const ProgramClosed&) {
    }
  }
  cut_sound();
}

void Console::finish() {
  files_.close_all();
  finish_sound();
  // The game gives back the palette it found; an animation leaves the
  // screen as it is for the game that launched it.
  if (tuning_ == Tuning::game) {
    screen_.reset_palette();
    show();
  }
  host_.restore_display();
}

}  // namespace console
