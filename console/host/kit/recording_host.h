// The record of what a host gives the player, for tests and scripts to set
// against what they did: the speaker's entries (KRAVIT_SOUND_LOG), the
// spoken lines (KRAVIT_SPEECH_LOG) and the pictures shown (KRAVIT_FRAME_LOG,
// KRAVIT_FRAME_COLOURS), written alike for every host by wrapping it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "../host.h"
#include "environment.h"
#include "sound_log.h"
#include "speech_log.h"

namespace console::host {

struct Recordings {
  SoundLog sound;
  SpeechLog speech;
  std::string frames_path;   // appended to, once the host has opened
  std::string colours_path;  // the same

  // The files the environment names, the sound and speech logs opened
  // (before a host opens, so that one that cannot be written is told
  // first); throws std::runtime_error naming the one that cannot be.
  static Recordings from_environment(const Environment& environment);
};

// `host` with its outputs recorded as `recordings` say. KRAVIT_FRAME_LOG
// gets a line "SECONDS FRAME_NUMBER" whenever a new picture of the program
// has been shown (not for redraws of the same one), in CLOCK_REALTIME
// seconds; frame 0 is the moment the host's clock started, the zero of the
// sound log's times. KRAVIT_FRAME_COLOURS gets "FRAME_NUMBER" and the
// number of pixels of each of the 16 colours for every new picture shown,
// so that a test can tell a whole picture from one drawn halfway. Only a
// host that tells of the pictures it shows has them. Throws
// std::runtime_error when a picture log cannot be written.
std::unique_ptr<Host> recorded(std::unique_ptr<Host> host, Recordings recordings);

}  // namespace console::host
