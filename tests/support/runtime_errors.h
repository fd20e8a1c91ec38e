// The run-time error a console operation stops the program with.
#pragma once

#include "console/errors.h"

namespace kravit_test {

// The error number `f` fails with, or 0 when it does not fail.
template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const console::RuntimeError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace kravit_test
