// The console of one program: its screen, keys, random numbers and clock,
// over a host. The programs reach it through the free functions of
// console.h; tests build one of their own.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "files.h"
#include "host/host.h"
#include "image.h"
#include "keyboard.h"
#include "music.h"
#include "screen.h"

namespace console {

class Console {
 public:
  // Entries the sound queue holds before a program adding one waits.
  static constexpr std::size_t kSoundQueueCapacity = 32;

  explicit Console(host::Host& host, Tuning tuning = Tuning::game);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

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
  void on_key_event(int key, KeyHandler handler);
  void key_events_on(int key);
  void key_events_off(int key);
  std::string input_line(std::string_view prompt, bool question_mark);

  // Random numbers and the clock.
  void seed_random(float seed);
  double random_unit();
  float timer_seconds();

  // Lines and boxes; no colour means the foreground colour.
  void draw_line(int x1, int y1, int x2, int y2, std::optional<int> colour = {});
  void draw_line_to(int x2, int y2, std::optional<int> colour = {});
  void draw_box(int x1, int y1, int x2, int y2, std::optional<int> colour = {});
  void fill_box(int x1, int y1, int x2, int y2, std::optional<int> colour = {});
  void set_pixel(int x, int y, std::optional<int> colour = {});
  Point last_point() const { return screen_.last_point; }

  // Ellipses and arcs, fills, drawing strings and image blocks.
  void draw_circle(int x, int y, double radius, std::optional<int> colour = {},
                   std::optional<double> start_angle = {}, std::optional<double> end_angle = {},
                   std::optional<double> aspect = {});
  void flood_fill(int x, int y, std::optional<int> fill_colour = {},
                  std::optional<int> border_colour = {});
  void run_drawing_string(std::string_view commands);
  void get_image(int x1, int y1, int x2, int y2, ImageBuffer& buffer);
  void put_image(int x, int y, const ImageBuffer& buffer, PutMode mode);

  // Sound.
  void play_music(std::string_view music);
  void sound_tone(double frequency_hz, double duration_ticks);
  // Stops the music at once.
  void cut_sound();

  // Text files.
  void open_file(std::string_view name, FileMode mode, int channel);
  std::string read_item(int channel);
  std::string read_whole_line(int channel);
  bool at_end(int channel);
  void write_line(int channel, std::string_view text);
  void close_file(int channel);
  void close_all_files();
  void release_files() noexcept { files_.close_all(); }

  // Runs another program and waits for it; the screen shows what it left.
  void run_program(std::string_view name);

  // The normal end of the program: the game program's music is heard to
  // its end, an animation's is cut; then palette and display are given back.
  void finish();
  // The end when the user has closed the program: at once.
  void finish_closed();
  // The sound part of a program's end alone.
  void finish_sound();

  // How many operations the program has called: locates a failing step.
  long operations() const { return operations_; }
  const Screen& screen() const { return screen_; }
  host::Host& host() { return host_; }

  // The console the free functions of console.h act on.
  static Console& active();
  class Activation {
   public:
    explicit Activation(Console& console);
    ~Activation();
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

   private:
    Console* previous_;
  };

 private:
  void checkpoint();
  void take_host_keys();
  KeyPress wait_for_key();
  void show();
  int colour_or_foreground(std::optional<int> colour) const;
  void erase_last_cell();
  void queue_sound(const Note& note);
  void sound_wait_until(host::Time when);
  void forget_played_sound();

  host::Host& host_;
  Screen screen_;
  Keyboard keyboard_;
  TextFiles files_;
  Tuning tuning_;
  MusicSettings music_;
  std::deque<host::Time> sound_ends_;  // of the entries still queued or sounding
  host::Time sound_end_ = 0;           // when the last queued entry ends
  std::uint32_t random_state_ = 0;
  long operations_ = 0;
  long last_empty_poll_ = -2;  // operation number of the last empty poll_key
};

}  // namespace console
