#!/bin/sh
# Sets up, builds everything from nothing and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh --test
rm -rf build-test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$(nproc)"
# A virtual display, so the window host is tested for real.
xvfb-run -a ctest --test-dir build-test --output-on-failure -j"$(nproc)"
