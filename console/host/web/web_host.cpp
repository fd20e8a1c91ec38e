#include "web_host.h"

#include <emscripten/em_macros.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "../../cp866.h"
#include "../keys/dom_keys.h"
#include "../kit/scaling.h"
#include "../kit/square_wave.h"
#include "../kit/time_of_day.h"
#include "../kit/window_title.h"
#include "event_kind.h"

extern "C" {
double kravit_web_now_ms();
int kravit_web_next_event(int* kind, char* code, int code_size, char* text, int text_size,
                          int* modifiers, int* repeat);
int kravit_web_events_waiting();
void kravit_web_wait(int ms);
void kravit_web_show(const std::uint8_t* rgba, int width, int height);
void kravit_web_title(const char* title, int russian);
void kravit_web_report(const char* line);
void kravit_web_tone(double start_seconds, double length_seconds, double frequency);
void kravit_web_queued(double end_seconds);
void kravit_web_cut(double at_seconds);
void kravit_web_mute(int muted);
void kravit_web_game_in_progress(int playing);
void kravit_web_announce(const char* text, int urgent);
void kravit_web_rows(int count);
void kravit_web_row(int row, const char* text, const char* cells);
void kravit_web_columns(const char* names);
void kravit_web_toggle_speech();
void kravit_web_keys_trapped(const char* codes);
}

namespace console::host {

namespace {
// The display's frame: how long drawing may go on unseen.
constexpr std::chrono::nanoseconds kDisplayFrame{16'666'667};

double seconds_of(Time t) { return static_cast<double>(t) / kUnitsPerSecond; }

// The letter a key types in the host's layout, as SDL names it, so that
// Ctrl+letter follows the layout as in the window.
SDL_Keycode keycode_of(std::string_view text) {
  if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])))
    return static_cast<SDL_Keycode>(std::tolower(static_cast<unsigned char>(text[0])));
  return SDLK_UNKNOWN;
}

// A row's cells as its reading has them (blanks where it has none), one
// character a column, unsqueezed: the page tells by where its words stand
// what they are.
std::string cells_of(std::span<const std::uint8_t> row) {
  std::string cells(row.begin(), row.end());
  for (char& c : cells)
    if (reads_as_blank(static_cast<std::uint8_t>(c))) c = ' ';
  return cp866_to_utf8(cells);
}
}  // namespace

WebHost::WebHost(std::string_view program_name, LaunchFunction launch, SoundLog sound_log,
                 SpeechLog speech_log)
    : name_(program_name),
      launch_(std::move(launch)),
      start_time_of_day_(local_time_of_day()),
      pictures_(kDisplayFrame, [this] { show_picture(); }),
      sound_log_(std::move(sound_log)),
      speech_log_(std::move(speech_log)) {
  show_layout_in_title();
}

void WebHost::present(const Frame& frame) {
  pixels_.assign(frame.pixels.begin(), frame.pixels.end());
  text_.assign(frame.text.begin(), frame.text.end());
  frame_ = frame;
  frame_.pixels = pixels_;
  frame_.text = text_;
  pictures_.drawn();
}

void WebHost::mirror_rows() {
  const int before = rows_.rows();
  row_changes_.clear();
  if (!rows_.update(frame_.text, row_changes_)) return;
  if (rows_.rows() != before) kravit_web_rows(rows_.rows());
  for (const ScreenRows::Change& change : row_changes_) {
    const auto row =
        std::span(frame_.text)
            .subspan(static_cast<std::size_t>(change.row) * kTextRowBytes, kTextRowBytes);
    kravit_web_row(change.row, change.text.c_str(), cells_of(row).c_str());
  }
}

void WebHost::restore_display() {
  pictures_.show_unshown();
  mirror_rows();
}

std::optional<std::chrono::nanoseconds> WebHost::picture_interval() const { return kDisplayFrame; }

void WebHost::show_picture() {
  to_rgba(frame_, rgba_);
  kravit_web_show(rgba_.bytes.data(), rgba_.width, rgba_.height);
}

std::optional<KeyPress> WebHost::take_key() {
  take_page_events();
  if (keys_.empty()) return std::nullopt;
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

Time WebHost::now() {
  return static_cast<Time>(kravit_web_now_ms() * (static_cast<double>(kUnitsPerSecond) / 1000));
}

void WebHost::wait(std::optional<Time> deadline) {
  // Whatever the program drew is shown whole while it waits, and its
  // rows are there to be read.
  pictures_.show_unshown();
  mirror_rows();
  take_page_events();
  sound_log_.played_until(now());
  if (!keys_.empty()) return;
  int ms = -1;
  if (deadline) {
    const Time left = *deadline - now();
    if (left <= 0) return;
    // Whole milliseconds, rounded up: a wake before the deadline only
    // costs the caller another wait.
    ms = static_cast<int>((left * 1000 + kUnitsPerSecond - 1) / kUnitsPerSecond);
  }
  kravit_web_wait(ms);
  sound_log_.played_until(now());
}

void WebHost::take_page_events() {
  char code[32];
  char text[64];
  int kind = 0, modifiers = 0, repeat = 0;
  while (kravit_web_next_event(&kind, code, sizeof code, text, sizeof text, &modifiers, &repeat)) {
    const SDL_Scancode scancode = scancode_of_dom_code(code);
    switch (static_cast<EventKind>(kind)) {
      case EventKind::kKeyDown: {
        // Alt+Enter is the page's: full screen needs the key's own event.
        act(translator_.key_down(scancode, keycode_of(text), sdl_modifiers(modifiers), repeat != 0,
                                 translated_));
        // The browser gives the character with the key itself; the
        // translation takes it unless the key has been answered already.
        if (text[0] != '\0') translator_.text_input(text, translated_);
        break;
      }
      case EventKind::kKeyUp:
        act(translator_.key_up(scancode));
        break;
      case EventKind::kText:
        // Text without a key of its own: a phone's keyboard, an input method.
        translator_.key_up(SDL_SCANCODE_UNKNOWN);
        translator_.text_input(text, translated_);
        break;
      case EventKind::kFocusLost:
        translator_.focus_lost();
        break;
      case EventKind::kPageRequest:
        if (page_request_) page_request_();
        break;
    }
  }
  keys_.insert(keys_.end(), translated_.begin(), translated_.end());
  translated_.clear();
}

void WebHost::keys_trapped(std::span<const std::uint8_t> scan_codes) {
  translator_.set_trapped(scan_codes);
  // The keys a program may trap, by the browser's names.
  static constexpr std::string_view kTrappable[] = {
      "F1", "F2",  "F3",  "F4",  "F5",      "F6",        "F7",        "F8",
      "F9", "F10", "F11", "F12", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"};
  std::string codes;
  for (const std::string_view code : kTrappable) {
    const std::uint8_t scan = pc_scan_code(scancode_of_dom_code(code));
    if (std::find(scan_codes.begin(), scan_codes.end(), scan) == scan_codes.end()) continue;
    if (!codes.empty()) codes += ' ';
    codes += code;
  }
  kravit_web_keys_trapped(codes.c_str());
}

void WebHost::game_in_progress(bool playing) { kravit_web_game_in_progress(playing ? 1 : 0); }

// "5 Компьютер\n45 Вы": a column and its name a line.
void WebHost::columns_named(std::span<const ColumnName> names) {
  std::string told;
  for (const ColumnName& name : names)
    told += std::to_string(name.column) + ' ' + std::string(name.name) + '\n';
  kravit_web_columns(told.c_str());
}

void WebHost::show_layout_in_title() {
  title_.russian = translator_.russian();
  kravit_web_title(window_title(name_, title_, std::nullopt, true).c_str(), title_.russian);
}

void WebHost::act(KeyTranslator::Action action) {
  // The page has buttons of its own for full screen and pictures; the
  // layout and the sound act as in the window, shown in the title.
  switch (action) {
    case KeyTranslator::Action::kLayoutChanged:
      title_.layout_switched = true;
      break;
    case KeyTranslator::Action::kToggleMute:
      title_.muted = !title_.muted;
      kravit_web_mute(title_.muted);
      break;
    case KeyTranslator::Action::kToggleSpeech:
      // The page's own voice: a screen reader reads the live regions anyway.
      kravit_web_toggle_speech();
      return;
    default:
      return;
  }
  show_layout_in_title();
}

void WebHost::speaker_play(const SoundEntry& entry) {
  sound_log_.play(entry);
  // Tones above hearing are silences of their length, as in the window;
  // the page hears of them, to have its sound running for what follows.
  if (!SquareWave::audible(entry.frequency, 48000)) {
    kravit_web_queued(seconds_of(entry.start + entry.length));
    return;
  }
  kravit_web_tone(seconds_of(entry.start), seconds_of(entry.length), entry.frequency);
}

void WebHost::speaker_cut(Time at) {
  sound_log_.cut(at);
  kravit_web_cut(seconds_of(at));
}

void WebHost::announce(std::string_view text, Urgency urgency) {
  speech_log_.say(now(), text, urgency);
  kravit_web_announce(std::string(text).c_str(), urgency == Urgency::urgent ? 1 : 0);
}

void WebHost::show_error(std::string_view line) { kravit_web_report(std::string(line).c_str()); }

void WebHost::launch(std::string_view name, std::span<const Companion> companions) {
  pictures_.show_unshown();
  launch_(*this, name, companions);
}

}  // namespace console::host

// Where the page draws a picture of `source` on its canvas of `output`
// pixels, the window's way: scaled up by whole pixels first (factors 4 and
// 5), then stretched smoothly onto the largest 4:3 rectangle (0 to 3).
extern "C" EMSCRIPTEN_KEEPALIVE const int* kravit_web_placement(int output_width, int output_height,
                                                                int source_width,
                                                                int source_height) {
  using namespace console::host;
  static int placement[6];
  constexpr int kLargestCanvas = 8192;
  const Placement p = fit_four_by_three({output_width, output_height});
  const Extent k =
      integer_factors({source_width, source_height}, {p.width, p.height}, kLargestCanvas);
  const int values[6] = {p.x, p.y, p.width, p.height, k.width, k.height};
  std::copy(std::begin(values), std::end(values), placement);
  return placement;
}
