#!/bin/sh
# Builds the text file fuzzer with clang in a build tree of its own and runs
# it for a bounded time; exits non-zero when it finds a fault.
#   fuzz/run.sh [seconds]        default 60; build tree: $KRAVIT_FUZZ_BUILD or build-fuzz
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${KRAVIT_FUZZ_BUILD:-$here/../build-fuzz}
seconds=${1:-60}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
build=$(cd "$build" && pwd)
mkdir -p "$build/corpus"
exec "$build/text_file_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/" "$build/corpus" "$here/corpus"
