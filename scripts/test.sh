#!/bin/sh
# Sets up, builds everything from nothing and runs the whole test suite:
# plainly, the browser's site in headless Chromium, under the address and
# undefined-behaviour sanitizers, the threaded parts under the thread
# sanitizer, the three fuzzers for a bounded time, and the Debian package as
# a player would install it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh --test
jobs=$(nproc)

suite() {  # build directory, cmake options..., then -- and ctest options
  dir=$1; shift
  opts=""
  while [ "$1" != "--" ]; do opts="$opts $1"; shift; done
  shift
  rm -rf "$dir"
  cmake -S . -B "$dir" $opts >/dev/null
  cmake --build "$dir" -j"$jobs"
  # A virtual display, so the window host is tested for real.
  xvfb-run -a ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
}

suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo --
# The browser's site, and its tests in headless Chromium against the native
# headless host just built.
rm -rf build-web
sh scripts/web.sh
sh tests/web/run.sh build-web/site build-test/bin
export LSAN_OPTIONS="suppressions=$(pwd)/tests/leak_suppressions.txt:print_suppressions=0"
suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKRAVIT_SANITIZE=address -DKRAVIT_BENCHMARKS=OFF -- -E '^WindowHost'
# The real window (the window host's tests, and the real game in a window)
# loads and unloads system modules whose leaks the leak checker can no
# longer name: there it checks everything but leaks.
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a ctest --test-dir build-asan --output-on-failure -R '^WindowHost'
unset LSAN_OPTIONS
# The threaded parts: the display and key input of the window, the sound
# player, the sound queue's waits, and the launch server with a launched
# program.
export TSAN_OPTIONS="suppressions=$(pwd)/tests/thread_suppressions.txt"
suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRAVIT_SANITIZE=thread -DKRAVIT_BENCHMARKS=OFF \
  -- -R '^(WindowHost|AudioDevice|Playback|SoundQueue|SoundWhileKeys|SoundAtTheEnd|ProgramEnd)[./]|Launched|Crashes'
unset TSAN_OPTIONS
sh fuzz/run.sh 30
sh scripts/check-package.sh
