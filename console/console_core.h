// The console of one program: its screen, keys, sound and files over a
// host. The programs reach it through the free functions of console.h;
// tests build one of their own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "files.h"
#include "host/host.h"
#include "image.h"
#include "keyboard.h"
#include "program_description.h"
#include "screen.h"
#include "sound_queue.h"
#include "speech.h"

namespace console {

class Console {
 public:
  explicit Console(host::Host& host, const ProgramDescription& program = {});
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
  void on_key_event(Key key, KeyHandler handler);
  void key_events_on(Key key);
  void key_events_off(Key key);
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
  void cut_sound() { sound_.cut(); }

  // Text files.
  void open_file(std::string_view name, FileMode mode, int channel);
  std::string read_item(int channel);
  std::string read_whole_line(int channel);
  bool at_end(int channel);
  void write_line(int channel, std::string_view text);
  void close_file(int channel);
  void close_all_files();
  // Not a step of the program (no key handler runs): for a flow that is
  // being left.
  void close_files_when_leaving() noexcept { files_.close_all(); }

  // Speech, beside the screen: a line of the program's (UTF-8), read
  // after what it printed; what a request for the state says; the
  // word a request spells. None of them is a step of the program.
  void announce(std::string_view text, host::Urgency urgency) {
    speech_.announce(screen_, text, urgency);
  }
  void set_spoken_state(std::string_view text) { speech_.set_state(text); }
  void set_spoken_word(std::string_view word) { speech_.set_word(word); }
  // What a press of a trapped key will do when it must wait for its
  // handler until a line input ends (UTF-8; empty for nothing): said at
  // once, urgent, as the press is held, and first by a request for the
  // state while it stays held.
  void name_columns(std::span<const host::Host::ColumnName> names);
  void set_spoken_held_press(Key key, std::string_view text) {
    held_press_lines_[key] = std::string(text);
  }

  // Runs another program and waits for it; the screen shows what it left.
  void run_program(std::string_view name);

  // The ways a program ends (program_end.cpp): normally, by its end
  // policy; at once, when the user has closed it; after a run-time error,
  // whose report the display already shows, only the sound ends.
  void end_normally();
  void end_closed();
  void end_after_error();

  // How many operations the program has called: locates a failing step.
  long operations() const { return operations_; }
  const Screen& screen() const { return screen_; }
  host::Host& host() { return host_; }

  // The console the free functions of console.h act on; std::logic_error
  // when there is none (an operation called outside any Activation).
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
  class Step;
  enum class Draws { yes, no };

  // Takes the host's presses into the key queue and the traps; with
  // `handlers_wait` no check point comes until the wait ends, so a trapped
  // press is held and its line said.
  void take_host_keys(bool handlers_wait = false);
  // The host's next press that is the program's (the speech channel
  // answers its own requests on the way).
  std::optional<KeyPress> take_host_key();
  // The program's line for the held press a request for the state tells
  // of, if one is held.
  std::string_view held_press_line() const;
  KeyPress block_until_key();
  // The host hears of the trapped keys as they change, and of none once the
  // program has ended.
  void tell_trapped_keys();
  void release_trapped_keys();
  void show();
  int colour_or_foreground(std::optional<int> colour) const;
  void erase_last_cell();
  // The columns named no more: the screen they were named for has gone.
  void forget_column_names();
  // The player's typing at a line input, to a host that hears the speech
  // channel (code page 866 in, UTF-8 to the host).
  void echo_typing(host::Host::Echo what, std::string_view cp866);

  host::Host& host_;
  ProgramDescription program_;
  Screen screen_;
  Keyboard keyboard_;
  SoundQueue sound_;
  Speech speech_;
  TextFiles files_;
  std::uint32_t random_state_ = 0;
  long operations_ = 0;
  std::map<Key, std::string> held_press_lines_;
  bool columns_named_ = false;
  std::optional<Key> held_press_said_;      // its line said, since the last check point
  std::vector<std::uint8_t> told_trapped_;  // as the host was told last
  long last_empty_poll_ = -2;               // operation number of the last empty poll_key
  int empty_polls_unwaited_ = 0;            // empty polls since a poll last let the host wait
};

// One operation of the program, opened first by every operation: the check
// point between two operations (the only place key handlers run) on entry,
// and, for an operation that draws, the hand-over of the new picture to the
// host by finish() once it has done so. An operation that fails never gets
// to finish() and hands nothing over; nothing is done on the way out, so an
// error of the host's is thrown from finish() and never from a destructor
// while another is in flight.
class Console::Step {
 public:
  Step(Console& console, Draws draws);
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

  // The end of an operation that succeeded; the host's failure to take the
  // picture is the operation's.
  void finish() {
    if (draws_ == Draws::yes) console_.show();
  }

 private:
  Console& console_;
  Draws draws_;
};

}  // namespace console
