#!/bin/sh
# Builds the project's fuzz configuration with clang in a build tree of its
# own and runs the fuzzers side by side, each for a bounded time: one line
# a fuzzer, in a fixed order, its full log kept in the build tree and its
# tail shown when it finds a fault, and then a non-zero exit.
#   fuzz/run.sh [seconds]        each, default 60; build tree: $KRAVIT_FUZZ_BUILD or build-fuzz
# Build jobs: $CMAKE_BUILD_PARALLEL_LEVEL, or one a processor.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${KRAVIT_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
tail_lines=40

# Prints a step's log only when the step fails.
quietly() {  # log, command...
  log=$1; shift
  if ! "$@" >"$log" 2>&1; then
    echo "fuzz: '$*' failed; the last $tail_lines lines of $log:" >&2
    tail -n "$tail_lines" "$log" >&2
    exit 1
  fi
}

mkdir -p "$build"
build=$(cd "$build" && pwd)
# A tree configured from another source folder (the fuzz folder alone, as
# this script once did) is configured afresh.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
quietly "$build/configure.log" cmake -S "$root" --preset fuzz -B "$build"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
quietly "$build/build.log" cmake --build "$build" -j "$jobs"

# About 40 lines of a fuzzer's log: the fault's report from its first line
# (the sanitizer's stack comes first, its shadow bytes after), then the
# log's end, which names the input saved; or the end alone.
show_fault() {  # log
  first=$(grep -n -m 1 -E 'ERROR: |runtime error: ' "$1" | cut -d: -f1)
  if [ -n "$first" ] && [ "$(($(wc -l <"$1") - first))" -ge "$tail_lines" ]; then
    sed -n "${first},$((first + tail_lines - 11))p" "$1"
    echo "  ..."
    tail -n 10 "$1"
  else
    tail -n "$tail_lines" "$1"
  fi
}

# Runs one fuzzer and writes its line (and a fault's report) to its
# report file; the status says whether it passed.
run() {  # fuzzer, committed seeds
  dir=$build/fuzz
  log=$dir/$1.log
  mkdir -p "$dir/$1_corpus"
  start=$(date +%s)
  if "$dir/$1" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/$1-" \
       "$dir/$1_corpus" "$here/$2" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$1: $(($(date +%s) - start)) s, ${runs:+$runs executions, }passed" >"$dir/$1.report"
  else
    {
      echo "$1: FAILED after $(($(date +%s) - start)) s; from its log, $log:"
      show_fault "$log"
    } >"$dir/$1.report"
    return 1
  fi
}
# Side by side, each for its bounded time; the reports in a fixed order.
fuzzers="text_file_fuzzer:corpus music_string_fuzzer:music_corpus outside_input_fuzzer:outside_input_corpus"
rm -f "$build"/fuzz/*.report
pids=""
for f in $fuzzers; do
  run "${f%%:*}" "${f#*:}" &
  pids="$pids $!"
done
failed=0
for p in $pids; do wait "$p" || failed=1; done
for f in $fuzzers; do
  name=${f%%:*}
  case $(head -n 1 "$build/fuzz/$name.report") in
    *FAILED*) cat "$build/fuzz/$name.report" >&2 ;;
    *) cat "$build/fuzz/$name.report" ;;
  esac
done
exit "$failed"
