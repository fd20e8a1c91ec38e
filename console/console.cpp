#include "console.h"

#include "console_core.h"
#include "errors.h"

namespace console {

namespace {
Console& c() { return Console::active(); }
}  // namespace

void set_screen_mode(int mode) { c().set_screen_mode(mode); }
void clear_screen() { c().clear_screen(); }
void set_colours(int foreground, int background) { c().set_colours(foreground, background); }
void move_cursor(int row, int column) { c().move_cursor(row, column); }
void print_text(std::string_view text) { c().print_text(text); }
void new_line() { c().new_line(); }
void print_spaces(int count) { c().print_spaces(count); }

std::string poll_key() { return c().poll_key(); }
void on_key_event(int key, KeyHandler handler) { c().on_key_event(key, std::move(handler)); }
void key_events_on(int key) { c().key_events_on(key); }
void key_events_off(int key) { c().key_events_off(key); }
std::string input_line(std::string_view prompt, bool question_mark) {
  return c().input_line(prompt, question_mark);
}

void seed_random(float seed) { c().seed_random(seed); }
double random_unit() { return c().random_unit(); }
float timer_seconds() { return c().timer_seconds(); }

void draw_line(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  c().draw_line(x1, y1, x2, y2, colour);
}
void draw_line_to(int x2, int y2, std::optional<int> colour) { c().draw_line_to(x2, y2, colour); }
void draw_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  c().draw_box(x1, y1, x2, y2, colour);
}
void fill_box(int x1, int y1, int x2, int y2, std::optional<int> colour) {
  c().fill_box(x1, y1, x2, y2, colour);
}
void set_pixel(int x, int y, std::optional<int> colour) { c().set_pixel(x, y, colour); }
Point last_point() { return c().last_point(); }

void draw_circle(int x, int y, double radius, std::optional<int> colour,
                 std::optional<double> start_angle, std::optional<double> end_angle,
                 std::optional<double> aspect) {
  c().draw_circle(x, y, radius, colour, start_angle, end_angle, aspect);
}
void flood_fill(int x, int y, std::optional<int> fill_colour, std::optional<int> border_colour) {
  c().flood_fill(x, y, fill_colour, border_colour);
}
void run_drawing_string(std::string_view commands) { c().run_drawing_string(commands); }
void get_image(int x1, int y1, int x2, int y2, ImageBuffer& buffer) {
  c().get_image(x1, y1, x2, y2, buffer);
}
void put_image(int x, int y, const ImageBuffer& buffer, PutMode mode) {
  c().put_image(x, y, buffer, mode);
}

void play_music(std::string_view music) { c().play_music(music); }
void sound_tone(double frequency_hz, double duration_ticks) {
  c().sound_tone(frequency_hz, duration_ticks);
}

void open_file(std::string_view name, FileMode mode, int channel) {
  c().open_file(name, mode, channel);
}
std::string read_item(int channel) { return c().read_item(channel); }
std::string read_whole_line(int channel) { return c().read_whole_line(channel); }
bool at_end(int channel) { return c().at_end(channel); }
void write_line(int channel, std::string_view text) { c().write_line(channel, text); }
void close_file(int channel) { c().close_file(channel); }
void close_all_files() { c().close_all_files(); }
void release_files() noexcept { c().release_files(); }

void run_program(std::string_view name) { c().run_program(name); }

void end_program() { throw ProgramEnded(); }

}  // namespace console
