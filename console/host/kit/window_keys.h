// The window's own keys, which never reach the program. This table is the
// one place they are named: the key translation acts by it, the page takes
// the keys it marks, and --help lists them. A new key is a new row.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace console::host {

enum class WindowAction {
  kNone,
  kToggleFullScreen,
  kLayoutChanged,
  kScreenshot,
  kToggleMute,
  kCycleScaling,
  kToggleSpeech,
  // Handed to the console as the key's press: while speech is on its
  // speech channel answers the request (host.h's SpeechRequest) unless the
  // program has trapped the key; otherwise the program reads it.
  kSpeechRequest,
};

// When a window key acts.
enum class WindowChord {
  kAlone,     // released with no other key pressed since it went down
  kPress,     // pressed, whatever else is held
  kWithAlt,   // pressed with Alt held
  kWithCtrl,  // pressed with Ctrl held and no Alt: the plain key is the program's
};

struct WindowKey {
  std::string_view name;  // as the player reads it
  // The physical keys, by the browser's names (KeyboardEvent.code).
  std::array<std::string_view, 2> codes;
  WindowChord chord;
  WindowAction action;
  bool page_takes;        // the page takes it from the browser too
  std::string_view does;  // for --help
};

// Held down, a key acts once.
inline constexpr auto kWindowKeys = std::to_array<WindowKey>({
    {.name = "Right Ctrl",
     .codes = {"ControlRight"},
     .chord = WindowChord::kAlone,
     .action = WindowAction::kLayoutChanged,
     .page_takes = true,
     .does = "switches the Russian layout"},
    {.name = "Alt+Enter",
     .codes = {"Enter", "NumpadEnter"},
     .chord = WindowChord::kWithAlt,
     .action = WindowAction::kToggleFullScreen,
     .page_takes = false,
     .does = "full screen"},
    {.name = "Ctrl+F12",
     .codes = {"F12"},
     .chord = WindowChord::kWithCtrl,
     .action = WindowAction::kCycleScaling,
     .page_takes = false,
     .does = "the scaling"},
    {.name = "Pause",
     .codes = {"Pause"},
     .chord = WindowChord::kPress,
     .action = WindowAction::kToggleMute,
     .page_takes = true,
     .does = "the sound"},
    {.name = "Print Screen",
     .codes = {"PrintScreen"},
     .chord = WindowChord::kPress,
     .action = WindowAction::kScreenshot,
     .page_takes = false,
     .does = "saves a screenshot (into the pictures folder)"},
    // Window managers often take Print Screen for their own screenshot
    // tool; they leave Ctrl+F11 to applications.
    {.name = "Ctrl+F11",
     .codes = {"F11"},
     .chord = WindowChord::kWithCtrl,
     .action = WindowAction::kScreenshot,
     .page_takes = false,
     .does = "too (where the desktop keeps Print Screen)"},
    // Speech: requests only while speech is on, answered wherever the
    // player is; with speech off, or trapped, the keys are the program's.
    {.name = "F2",
     .codes = {"F2"},
     .chord = WindowChord::kPress,
     .action = WindowAction::kSpeechRequest,
     .page_takes = true,
     .does = "says again what was said last (while speech is on)"},
    {.name = "F3",
     .codes = {"F3"},
     .chord = WindowChord::kPress,
     .action = WindowAction::kSpeechRequest,
     .page_takes = true,
     .does = "spells the last city"},
    {.name = "F4",
     .codes = {"F4"},
     .chord = WindowChord::kPress,
     .action = WindowAction::kSpeechRequest,
     .page_takes = true,
     .does = "tells where the game stands"},
    {.name = "Ctrl+F9",
     .codes = {"F9"},
     .chord = WindowChord::kWithCtrl,
     .action = WindowAction::kToggleSpeech,
     .page_takes = true,
     .does = "speech on and off"},
});

// "Keys of the window: Right Ctrl switches ..., Alt+Enter full screen, ..." as
// lines of at most `width` columns, each ending in a newline.
std::string window_keys_text(std::size_t width);

}  // namespace console::host
