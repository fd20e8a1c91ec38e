#!/bin/sh
# Sets up, builds everything from nothing and runs the whole test suite:
# plainly, under the address and undefined-behaviour sanitizers, the
# threaded parts under the thread sanitizer, the fuzz target for a bounded
# time, and the Debian package as a player would install it.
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
LSAN_OPTIONS="suppressions=$(pwd)/tests/leak_suppressions.txt:print_suppressions=0" \
  suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKRAVIT_SANITIZE=address -DKRAVIT_BENCHMARKS=OFF --
# The display, the key input, the sound player and the launch server.
suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRAVIT_SANITIZE=thread -DKRAVIT_BENCHMARKS=OFF \
  -- -R 'Window|Speaker|Square|Playback|Audio|Sound|Game|Menu|Farewell|Animation|Launch|AddCities|ProgramEnd'
sh fuzz/run.sh 30
sh scripts/check-package.sh
