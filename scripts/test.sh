#!/bin/sh
# Sets up, builds everything from nothing and runs the whole test suite:
# plainly, the browser's site in headless browsers, under the address and
# undefined-behaviour sanitizers, the tests that start threads under the
# thread sanitizer, the three fuzzers for a bounded time, and the Debian
# package as a player would install it. The builds and test selections are
# CMakePresets.json's; a test binary's CTest labels say which runs take it
# (`threads`, `window`). A line "== ..." opens each stage and one result
# line closes it; the last line is the whole run's "N passed, N failed".
# Every stage runs even when one before it failed; the exit status is
# non-zero when anything failed.
set -u
cd "$(dirname "$0")/.." || exit 2
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

passed=0 failed=0 failed_stages="" stage="" stage_start=0

begin() {  # title
  stage=$1
  stage_start=$(date +%s)
  echo "== $stage"
}

# Adds a stage's counts to the run's; a stage that failed and counted no
# failure (a build that broke, a tool that never got to its tests) counts
# as one.
finish() {  # passed, failed, status
  p=$1 f=$2
  [ "$3" -eq 0 ] || [ "$f" -gt 0 ] || f=1
  passed=$((passed + p)) failed=$((failed + f))
  [ "$f" -eq 0 ] || failed_stages="$failed_stages${failed_stages:+; }$stage"
  echo "-- $stage: $p passed, $f failed ($(($(date +%s) - stage_start)) s)"
}

# Runs a command with its output (standard error too) shown and kept in
# $logs/out, and its exit status in $status.
run() {
  { "$@" 2>&1; echo $? >"$logs/status"; } | tee "$logs/out"
  status=$(cat "$logs/status")
}

# The number after `prefix` in the log's last line that starts with it, or 0.
number_after() {  # prefix
  n=$(sed -n "s/^$1\([0-9][0-9]*\).*/\1/p" "$logs/out" | tail -n 1)
  echo "${n:-0}"
}

build() {  # preset, build directory
  rm -rf "$2"
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$jobs"
}

# CTest under a virtual display, so that the window host is tested for
# real; an empty selection is a failure, not a pass.
tests() {  # test preset
  run xvfb-run -a ctest --preset "$1" -j"$jobs" --no-tests=error
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$logs/out" | tail -n 1)
  if [ -n "$line" ]; then
    total=${line##* out of } bad=${line#*passed, }
    bad=${bad%% tests failed*}
    finish $((total - bad)) "$bad" "$status"
  else
    finish 0 0 "$status"
  fi
}

suite() {  # preset, build directory, what it is
  begin "$3 ($2)"
  if build "$1" "$2"; then tests "$1"; else finish 0 0 1; fi
}

# Without the tools nothing else can run.
begin "setup (scripts/setup-debian.sh --test)"
if ! sh scripts/setup-debian.sh --test; then
  finish 0 0 1
  echo "$passed passed, $failed failed"
  exit 1
fi

suite test build-test "native suite"

# The browser's site, and its tests in the browsers against the native
# headless host just built.
begin "browser site (build-web) and its tests"
rm -rf build-web
if sh scripts/web.sh; then
  run sh tests/web/run.sh build-web/site build-test/bin
  finish "$(number_after '# pass ')" $(($(number_after '# fail ') + $(number_after '# cancelled '))) "$status"
else
  finish 0 0 1
fi

begin "address and undefined-behaviour sanitizers (build-asan)"
if build asan build-asan; then
  tests asan
  # The real window loads and unloads system modules whose leaks the leak
  # checker can no longer name: there it checks everything but leaks.
  begin "the real window's tests, address sanitizer without the leak check (build-asan)"
  tests asan-window
else
  finish 0 0 1
fi

# The display and key input of the window, the sound player, the
# screenshots' writer and the launch server's connection.
suite tsan build-tsan "thread sanitizer, the tests labelled threads"

begin "fuzzers, 30 s each (build-fuzz)"
run sh fuzz/run.sh 30
finish "$(grep -c ': .*passed$' "$logs/out")" "$(grep -c ': FAILED' "$logs/out")" "$status"

begin "Debian package (build-pkg)"
run sh scripts/check-package.sh
if [ "$status" -eq 0 ]; then finish 1 0 0; else finish 0 1 "$status"; fi

[ -z "$failed_stages" ] || echo "failed: $failed_stages"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
