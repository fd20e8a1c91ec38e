// The file a log variable of the environment names (KRAVIT_SOUND_LOG,
// KRAVIT_SPEECH_LOG), opened for writing afresh.
#pragma once

#include <cstdio>

namespace console::host {

// Nothing when the variable is unset or empty; throws std::runtime_error
// naming `what`, the path and the variable when the file cannot be written.
std::FILE* open_log_named_by(const char* variable, const char* what);

}  // namespace console::host
