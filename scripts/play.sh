#!/bin/sh
# Sets up, builds and plays the game in play/, a directory of its own, so
# the tracked files stay as they are.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKRAVIT_TESTS=OFF -DKRAVIT_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kravit start win
mkdir -p play
# The shipped city files; a player's added cities are never overwritten.
if [ -d data ] && [ -n "$(ls data)" ]; then cp -n data/* play/; fi
cd play
exec ../build/bin/kravit
