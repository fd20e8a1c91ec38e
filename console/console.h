// The console operations as the programs call them, on the console of the
// running program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cp866.h"
#include "files.h"
#include "host/host.h"
#include "image.h"
#include "keyboard.h"
#include "screen.h"

namespace console {

// Screen and text.
void set_screen_mode(int mode);
void clear_screen();
void set_colours(int foreground, int background);
void move_cursor(int row, int column);
void print_text(std::string_view text);
void new_line();
void print_spaces(int count);

// Keyboard.
std::string poll_key();
void on_key_event(Key key, KeyHandler handler);
void key_events_on(Key key);
void key_events_off(Key key);
std::string input_line(std::string_view prompt, bool question_mark);
// Polls (each poll a step of the program, so key handlers run) until a key
// comes, and drops that key.
void wait_for_key();

// Random numbers and the clock.
void seed_random(float seed);
double random_unit();
float timer_seconds();

// Lines and boxes; a colour left out is the foreground colour.
void draw_line(int x1, int y1, int x2, int y2, std::optional<int> colour = {});
void draw_line_to(int x2, int y2, std::optional<int> colour = {});
void draw_box(int x1, int y1, int x2, int y2, std::optional<int> colour = {});
void fill_box(int x1, int y1, int x2, int y2, std::optional<int> colour = {});
void set_pixel(int x, int y, std::optional<int> colour = {});
Point last_point();

// Sound: music strings and tones through the sound queue.
void play_music(std::string_view music);
void sound_tone(double frequency_hz, double duration_ticks);

// Text files on numbered channels.
void open_file(std::string_view name, FileMode mode, int channel);
std::string read_item(int channel);
std::string read_whole_line(int channel);
bool at_end(int channel);
void write_line(int channel, std::string_view text);
void close_file(int channel);
void close_all_files();
// Closes every channel without being a step of the program (no key
// handler runs): for a flow that is being left.
void close_files_when_leaving() noexcept;

// Runs another program of the system and waits until it has ended.
void run_program(std::string_view name);

// Tells the host that a game has begun or is over: nothing the program
// shows or does changes.
void tell_game_in_progress(bool playing);

// Speech, a channel beside the screen for a player who cannot see it: a
// line read out after what the program has printed; what a request for the
// state says; the word a request spells; what a press of a trapped key
// will do when it is held until a line input ends (said at once, urgent,
// and first by a request for the state while it is held). Texts in UTF-8,
// as the channel speaks them (the screen's code page has no «»). None is a
// step of the program, and nothing on the screen changes.
void announce(std::string_view text, host::Urgency urgency = host::Urgency::polite);
void set_spoken_state(std::string_view text);
void set_spoken_word(std::string_view word);
void set_spoken_held_press(Key key, std::string_view text);
// Names the text columns at which the program sets words that only their
// place tells apart, for a host that reads the rows out; forgotten when the
// screen is cleared, its mode set or another program run. Not a step.
void name_columns(std::span<const host::Host::ColumnName> names);

// Ellipses and arcs (angles in radians, counter-clockwise from the right),
// fills, drawing strings and image blocks.
void draw_circle(int x, int y, double radius, std::optional<int> colour = {},
                 std::optional<double> start_angle = {}, std::optional<double> end_angle = {},
                 std::optional<double> aspect = {});
void flood_fill(int x, int y, std::optional<int> fill_colour = {},
                std::optional<int> border_colour = {});
void run_drawing_string(std::string_view commands);
void get_image(int x1, int y1, int x2, int y2, ImageBuffer& buffer);
void put_image(int x, int y, const ImageBuffer& buffer, PutMode mode);

// Ends the program normally from anywhere in its flow.
[[noreturn]] void end_program();

}  // namespace console
