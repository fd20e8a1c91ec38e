#!/bin/sh
# Builds the fuzzers with clang in a build tree of its own and runs each
# for a bounded time; exits non-zero when one finds a fault.
#   fuzz/run.sh [seconds]        each, default 60; build tree: $KRAVIT_FUZZ_BUILD or build-fuzz
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${KRAVIT_FUZZ_BUILD:-$here/../build-fuzz}
seconds=${1:-60}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
build=$(cd "$build" && pwd)
run() {  # fuzzer, committed seeds
  mkdir -p "$build/$1_corpus"
  "$build/$1" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$1-" "$build/$1_corpus" "$here/$2"
}
run text_file_fuzzer corpus
run music_string_fuzzer music_corpus
run outside_input_fuzzer outside_input_corpus
