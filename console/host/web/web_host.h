// The web host: the program's flow on the browser's main thread, blocking
// in `wait` by putting its stack aside (Asyncify) while the page runs; the
// picture on a canvas, keys from the page, the speaker on Web Audio.
#pragma once

#include <deque>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "../host.h"
#include "../keys/key_translation.h"
#include "../kit/companions.h"
#include "../kit/picture_pacing.h"
#include "../kit/shown_frame.h"
#include "../kit/sound_log.h"
#include "../kit/speech_log.h"
#include "../kit/window_title.h"
#include "screen_rows.h"

namespace console::host {

class WebHost : public Host {
 public:
  // `launch` runs the programs this one starts, on this host.
  WebHost(std::string_view program_name, LaunchFunction launch, SoundLog sound_log,
          SpeechLog speech_log = SpeechLog());
  ~WebHost() override { sound_log_.finish(); }

  void present(const Frame& frame) override;
  std::optional<std::chrono::nanoseconds> picture_interval() const override;
  std::optional<KeyPress> take_key() override;
  Time now() override;
  Time start_time_of_day() const override { return start_time_of_day_; }
  void wait(std::optional<Time> deadline) override;
  // No wake a tick while the program waits for a key, each costing the
  // page; only when a key comes, or the sound log has a line due.
  void wait_between_polls(Time) override { wait(sound_log_.next_due()); }
  void speaker_play(const SoundEntry& entry) override;
  void speaker_cut(Time at) override;
  bool closed() const override { return false; }
  void restore_display() override;
  void show_error(std::string_view line) override;
  void launch(std::string_view name, std::span<const Companion> companions) override;
  // To the page's live regions (and its own voice, where the player has
  // turned it on).
  void announce(std::string_view text, Urgency urgency) override;
  // The live regions are always written, and a screen reader may be
  // reading them unseen: the page answers the requests always.
  bool speech_on() const override { return true; }
  // The translation gives the trapped keys to the program; the page takes
  // those of them it would leave the browser (F5, F11, F12) while trapped.
  void keys_trapped(std::span<const std::uint8_t> scan_codes) override;
  int run(const std::function<int()>& program) override { return program(); }
  // The page asks before it is left while a game is being played.
  void game_in_progress(bool playing) override;
  void columns_named(std::span<const ColumnName> names) override;
  // What serves the page's requests (an import of cities, say), run on the
  // program's flow while it waits, where it may wait for the browser.
  void on_page_request(std::function<void()> serve) { page_request_ = std::move(serve); }

 private:
  void take_page_events();
  void show_picture();
  // The page's copy of the text rows brought up to the latest picture's.
  void mirror_rows();
  void show_layout_in_title();
  void act(KeyTranslator::Action action);

  std::string name_;
  LaunchFunction launch_;
  Time start_time_of_day_;
  KeyTranslator translator_;
  TitleState title_;
  std::vector<KeyPress> translated_;
  std::deque<KeyPress> keys_;
  Frame frame_;  // the latest picture, its pixels in `pixels_`, its rows in `text_`
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> text_;
  ScreenRows rows_;
  std::vector<ScreenRows::Change> row_changes_;
  Rgba rgba_;
  PacedPictures pictures_;
  SoundLog sound_log_;
  SpeechLog speech_log_;
  std::function<void()> page_request_;
};

}  // namespace console::host
