// The platform layer under the console: the only seam between the pure,
// deterministic console and the machine it runs on.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace console::host {

// Host time, exact for every unit the programs count in: one unit is
// 1/(22 * 1193182) s, so a PIT count is 22 units, a clock tick
// (65536 PIT counts) is 22 * 65536 units and 1/22 tick is 65536 units.
using Time = std::int64_t;
inline constexpr Time kUnitsPerPitCount = 22;
inline constexpr Time kUnitsPerSecond = 22 * 1193182LL;
inline constexpr Time kUnitsPerTick = 22 * 65536LL;

// What the screen shows: colour indices through 16 palette registers of
// 6-bit EGA colour values. A frame of width 0 is the text state.
struct Frame {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> pixels;
  std::array<std::uint8_t, 16> palette{};
  // The text layer's rows, 80 code page 866 bytes each, blanks where
  // nothing was printed (empty where a host was not given them).
  std::span<const std::uint8_t> text;
};

// One key press as the PC keyboard delivered it.
struct KeyPress {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// One entry for the speaker: a tone, or a silence at frequency 0, from
// `start` for `length` (host time).
struct SoundEntry {
  Time start = 0;
  Time length = 0;
  double frequency = 0;
  friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

// How a spoken line is read: in turn after what is being read, or at
// once, cutting it off.
enum class Urgency : std::uint8_t { polite, urgent };

// Presses the console answers on the speech channel itself while speech is
// on and the program has not trapped them: F2, F3 and F4 by their PC scan
// codes. With speech off they are the program's like any other key.
enum class SpeechRequest : std::uint8_t {
  repeat = 60,  // the lines said last, again
  spell = 61,   // the last word named, letter by letter
  state = 62,   // where the program stands
};

// A program of the system that the running one starts by its DOS name and
// finds beside its own executable, where they were installed together:
// the game's "start.exe" is the file `start` next to it.
struct Companion {
  std::string_view dos_name;
  std::string_view file_name;
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows the frame; the host copies what it needs before returning.
  virtual void present(const Frame& frame) = 0;

  // How long a program that draws without waiting may go before its
  // latest picture is shown (a display frame), or nothing where pictures
  // only matter once the program waits (the headless host's shots).
  virtual std::optional<std::chrono::nanoseconds> picture_interval() const = 0;

  // The oldest key press not yet taken, without waiting.
  virtual std::optional<KeyPress> take_key() = 0;

  // Time since the host started, and the time of day it started at
  // (both in host units).
  virtual Time now() = 0;
  virtual Time start_time_of_day() const = 0;

  // Blocks until `deadline` has come, a key has arrived or the host has
  // been closed, whichever is first; without a deadline only the last two
  // end it. May return early; callers check their condition again.
  virtual void wait(std::optional<Time> deadline) = 0;

  // The program polls for a key again and again with nothing in between:
  // until the next poll is due nothing but a key can change what it does,
  // all its sound being queued already. A host whose every wake costs
  // (a browser's) may wait on until a key comes or it is closed, and so
  // may one whose clock is virtual (a script's), moving it on to where a
  // key comes; the rest keep the poll's pace, which their clocks follow.
  virtual void wait_between_polls(Time next_poll) { wait(next_poll); }

  // The speaker: entries arrive in order, each starting no earlier than the
  // one before ends. Timing is the clock's: a host without a sound device
  // lets them pass silently.
  virtual void speaker_play(const SoundEntry& entry) = 0;
  // Stops what sounds at `at` and drops everything queued after it.
  virtual void speaker_cut(Time at) = 0;

  // True once the user has closed the window (or the script has ended).
  virtual bool closed() const = 0;

  // Gives the display back as it was before the program started.
  virtual void restore_display() = 0;

  // Tells the user of a run-time error, or of surroundings that failed the
  // program, after the display has been restored; the text is UTF-8.
  virtual void show_error(std::string_view line) = 0;

  // Runs another program of the system by its DOS name ("win.exe") and
  // returns once it has ended: one of the caller's companions beside the
  // caller, any other name in the current directory or on the search path.
  // A program that cannot be found is only reported to the user, as a
  // command processor would.
  virtual void launch(std::string_view name, std::span<const Companion> companions) = 0;

  // Speech, a channel beside the screen for a player who cannot see it:
  // one line (UTF-8) to be read out. Nothing the screen, the speaker or
  // the files do depends on it; a host without speech drops it.
  virtual void announce(std::string_view /*text*/, Urgency /*urgency*/) {}

  // The player's typing at a line input, for a host whose screen reader
  // does not see the screen (the window): a character typed, the character
  // Backspace or Left erased, the line Esc cleared; UTF-8. Made only while
  // speech is on. A host whose screen reader echoes the typing itself (the
  // page) drops it, as does one without speech.
  enum class Echo : std::uint8_t { typed, erased, cleared };
  virtual void echo(Echo /*what*/, std::string_view /*text*/) {}

  // Names for the columns of the text rows where the program sets words
  // side by side that only their place tells apart (whose city stands
  // where): a host that reads the rows out (the page) names the words that
  // begin at such a column (1 to 80). Told anew, empty, when the screen is
  // cleared or another program takes it.
  struct ColumnName {
    int column;
    std::string_view name;  // UTF-8
  };
  virtual void columns_named(std::span<const ColumnName> /*names*/) {}

  // Whether the player hears the speech channel now (a voice switched on, a
  // speech log written): only then are SpeechRequest's keys its requests.
  virtual bool speech_on() const { return false; }

  // The scan codes of the keys the program has trapped now (switched on,
  // or its handler running), told whenever that set changes: a host's own
  // use of such a key gives way, and its presses go to the program.
  virtual void keys_trapped(std::span<const std::uint8_t> /*scan_codes*/) {}

  // The game tells whether a game is being played, one that a closed page
  // would lose: a browser's host asks before it is left. The rest ignore it.
  virtual void game_in_progress(bool /*playing*/) {}

  // Runs the program's flow, on whatever thread the host needs it on, and
  // returns its exit status once it has ended.
  virtual int run(const std::function<int()>& program) = 0;

  // For a host wrapped in another (the recording of its outputs): the
  // programs it launches are served through `outer`, so that what they
  // play and say goes where the running program's does.
  virtual void serve_launched_through(Host& /*outer*/) {}

  // A new picture of the program has reached the player's eyes, at `at`
  // (the system's wall clock): called by a host that shows its pictures
  // later than they are presented (the window, on its own thread), once
  // for each. The pixels are the picture's colour indices.
  using PictureShown =
      std::function<void(std::chrono::system_clock::time_point at, std::span<const std::uint8_t>)>;
  virtual void on_picture_shown(PictureShown /*listener*/) {}
};

}  // namespace console::host
