/*
 * Gives programs plain functions for screen, keyboard, sound, files and speech, passing each call
 * to the Console active at that moment, which holds the state. Most of these operations begin with
 * a Step, which counts the call, throws ProgramClosed if the host has closed, takes waiting keys
 * and may run a due key handler, even inside a drawing or file call.
 */
#include "console.h"

#include "console_core.h"
#include "errors.h"

namespace console {

namespace {
// Looked up afresh on each call, so a nested Activation takes effect at once; with none active,
// std::logic_error is thrown.
Console& the_console() { return Console::active(); }
}  // namespace

void set_screen_mode(int mode) { the_console().set_screen_mode(mode); }
void clear_screen() { the_console().clear_screen(); }
void set_colours(int foreground, int background) {
  the_console().set_colours(foreground, background);
}
void move_cursor(int row, int column) { the_console().move_cursor(row, column); }
void print_text(std::string_view text) { the_console().print_text(text); }
void new_line() { the_console().new_line(); }
void print_spaces(int count) { the_console().print_spaces(count); }

// Empty means no key. A key without a character comes as two characters, NUL and then its scan
// code, so test the size.
std::string poll_key() { return the_console().poll_key(); }
void on_key_event(Key key, KeyHandler handler) {
  the_console().on_key_event(key, std::move(handler));
}
void key_events_on(Key key) { the_console().key_events_on(key); }
void key_events_off(Key key) { the_console().key_events_off(key); }
std::string input_line(std::string_view prompt, bool question_mark) {
  return the_console().input_line(prompt, question_mark);
}
void wait_for_key() {
  // A second empty poll with nothing in between lets the host wait, so this does not spin. Once
  // the host closes, the poll throws and ends the loop.
  while (poll_key().empty()) {
  }
}

// The float's bits become the whole generator state, so equal seeds repeat the sequence: after
// seed 0 come 0 and then about 0.0314.
void seed_random(float seed) { the_console().seed_random(seed); }
double random_unit() { return the_console().random_unit(); }
// Counts whole ticks since midnight, so it moves in steps of about 0.055 and falls back to 0 at
// midnight; a difference taken across that is negative.
float timer_seconds() { return the_console().timer_seconds(); }

void draw_line(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  the_console().draw_line(x1, y1, x2, y2, colour);
}
void draw_line_to(int x2, int y2, std::optional<int> colour) {
  the_console().draw_line_to(x2, y2, colour);
}
void draw_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  the_console().draw_box(x1, y1, x2, y2, colour);
}
void fill_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  the_console().fill_box(x1, y1, x2, y2, colour);
}
void set_pixel(int x, int y, std::optional<int> colour) { the_console().set_pixel(x, y, colour); }
Point last_point() { return the_console().last_point(); }

void draw_circle(int x, int y, double radius, std::optional<int> colour,
                 std::optional<double> start_angle, std::optional<double> end_angle,
                 std::optional<double> aspect) {
  the_console().draw_circle(x, y, radius, colour, start_angle, end_angle, aspect);
}
// A border left out is the fill colour, not the foreground.
void flood_fill(int x, int y, std::optional<int> fill_colour, std::optional<int> border_colour) {
  the_console().flood_fill(x, y, fill_colour, border_colour);
}
void run_drawing_string(std::string_view commands) { the_console().run_drawing_string(commands); }
void get_image(int x1, int y1, int x2, int y2, ImageBuffer& buffer) {
  the_console().get_image(x1, y1, x2, y2, buffer);
}
void put_image(int x, int y, const ImageBuffer& buffer, PutMode mode) {
  the_console().put_image(x, y, buffer, mode);
}

void play_music(std::string_view music) { the_console().play_music(music); }
void sound_tone(double frequency_hz, double duration_ticks) {
  the_console().sound_tone(frequency_hz, duration_ticks);
}

void open_file(std::string_view name, FileMode mode, int channel) {
  the_console().open_file(name, mode, channel);
}
std::string read_item(int channel) { return the_console().read_item(channel); }
std::string read_whole_line(int channel) { return the_console().read_whole_line(channel); }
bool at_end(int channel) { return the_console().at_end(channel); }
void write_line(int channel, std::string_view text) { the_console().write_line(channel, text); }
void close_file(int channel) { the_console().close_file(channel); }
void close_all_files() { the_console().close_all_files(); }
void close_files_when_leaving() noexcept { the_console().close_files_when_leaving(); }

void run_program(std::string_view name) { the_console().run_program(name); }

// Goes straight to the host without a Step, so no key handler runs.
void tell_game_in_progress(bool playing) { the_console().host().game_in_progress(playing); }

void announce(std::string_view text, host::Urgency urgency) {
  the_console().announce(text, urgency);
}
void set_spoken_state(std::string_view text) { the_console().set_spoken_state(text); }
void set_spoken_word(std::string_view word) { the_console().set_spoken_word(word); }
void name_columns(std::span<const host::Host::ColumnName> names) {
  the_console().name_columns(names);
}
void set_spoken_held_press(Key key, std::string_view text) {
  the_console().set_spoken_held_press(key, text);
}

// Leaves by exception, so a catch-all on the way out must let it through for the program to end.
void end_program() { throw ProgramEnded(); }

}  // namespace console
