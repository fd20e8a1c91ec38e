#!/bin/sh
# Sets up, builds everything from nothing and runs the whole test suite:
# plainly, under the address and undefined-behaviour sanitizers, the tests
# that start threads under the thread sanitizer, the three fuzzers for a
# bounded time, the Debian package as a player would install it, and the
# browser's site in headless browsers against the native build.
#
#   sh scripts/test.sh [--again] [STAGE ...]
#
# A STAGE is native, asan, tsan, fuzz, package or browser; none means all
# of them. --again keeps the build trees and builds only what changed, for
# a developer repeating a stage; without it every tree is built afresh, as
# CI does.
#
# The builds and test selections are CMakePresets.json's; a test binary's
# CTest labels say which runs take it (`threads`, `window`). The trees are
# built side by side, sharing one pool of compile jobs; the stages then run
# one after another, the browser's last, so that its real-time tests have
# the machine to themselves. A line "== ..." opens each stage and one
# result line closes it; the last line is the whole run's "N passed, N
# failed". Every stage runs even when one before it failed; the exit status
# is non-zero when anything failed.
set -u
cd "$(dirname "$0")/.." || exit 2
all="native asan tsan fuzz package browser"
again=0 stages=""
for arg; do
  case $arg in
    --again) again=1 ;;
    native|asan|tsan|fuzz|package|browser) stages="$stages $arg" ;;
    *) echo "usage: sh scripts/test.sh [--again] [$(echo $all | tr ' ' '|') ...]" >&2; exit 2 ;;
  esac
done
[ -n "$stages" ] || stages=$all
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_start=$(date +%s)

passed=0 failed=0 failed_stages="" stage="" stage_start=0

selected() { case " $stages " in *" $1 "*) return 0 ;; esac; return 1; }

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

# The build trees each stage needs; the browser's tests run against the
# native build.
trees_of() {  # stage
  case $1 in
    native) echo test ;;
    asan) echo asan ;;
    tsan) echo tsan ;;
    fuzz) echo fuzz ;;
    package) echo pkg ;;
    browser) echo "test web" ;;
  esac
}

# The commands that build one tree, in the pool of build_trees.
build_commands() {  # tree
  case $1 in
    pkg) echo "sh scripts/package.sh build-pkg" ;;
    *) echo "cmake --preset $1 && cmake --build --preset $1" ;;
  esac
}

# Builds the trees the chosen stages need, side by side, as one pool of
# $jobs compile jobs: make's job server, which the trees' own makes join.
# A tree's log is shown only when it fails; $logs/built lists those built.
build_trees() {  # tree...
  : >"$logs/built"
  {
    printf '.PHONY: all%s\nall:%s\n' "$(printf ' %s' "$@")" "$(printf ' %s' "$@")"
    for t; do
      fresh="rm -rf build-$t && "
      [ "$again" -eq 0 ] || fresh=""
      printf '%s:\n\t+@%s%s >%s 2>&1 && echo %s >>%s\n' \
        "$t" "$fresh" "$(build_commands "$t")" "$logs/build-$t.log" "$t" "$logs/built"
    done
  } >"$logs/trees.mk"
  env -u CMAKE_BUILD_PARALLEL_LEVEL -u MAKEFLAGS -u MAKELEVEL \
    make -s -k -j"$jobs" -f "$logs/trees.mk" >/dev/null 2>&1
  bad=0
  for t; do
    if built "$t"; then
      echo "build-$t: built"
    else
      echo "build-$t: FAILED; the last 40 lines of its log:"
      tail -n 40 "$logs/build-$t.log"
      bad=$((bad + 1))
    fi
  done
  return "$bad"
}

built() {  # tree
  grep -qx "$1" "$logs/built"
}

# A stage whose tree did not build fails once, in the builds' stage.
skip() {  # title
  echo "== $1"
  echo "-- $1: not run, its build failed"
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

# Without the tools nothing else can run.
begin "setup (scripts/setup-debian.sh --test)"
if ! sh scripts/setup-debian.sh --test; then
  finish 0 0 1
  echo "$passed passed, $failed failed"
  exit 1
fi
finish 0 0 0

trees=""
for s in $stages; do
  for t in $(trees_of "$s"); do
    case " $trees " in *" $t "*) ;; *) trees="$trees $t" ;; esac
  done
done
begin "builds ($(echo $trees | sed 's/[^ ]*/build-&/g'))"
# shellcheck disable=SC2086
build_trees $trees
finish 0 $? 0

if selected native; then
  if built test; then begin "native suite (build-test)"; tests test; else skip "native suite (build-test)"; fi
fi

if selected asan; then
  if built asan; then
    begin "address and undefined-behaviour sanitizers (build-asan)"
    tests asan
    # The real window loads and unloads system modules whose leaks the leak
    # checker can no longer name: there it checks everything but leaks.
    begin "the real window's tests, address sanitizer without the leak check (build-asan)"
    tests asan-window
  else
    skip "address and undefined-behaviour sanitizers (build-asan)"
  fi
fi

# The display and key input of the window, the sound player, the
# screenshots' writer and the launch server's connection.
if selected tsan; then
  if built tsan; then
    begin "thread sanitizer, the tests labelled threads (build-tsan)"
    tests tsan
  else
    skip "thread sanitizer, the tests labelled threads (build-tsan)"
  fi
fi

if selected fuzz; then
  if built fuzz; then
    begin "fuzzers, 30 s each (build-fuzz)"
    run sh fuzz/run.sh 30
    finish "$(grep -c ': .*passed$' "$logs/out")" "$(grep -c ': FAILED' "$logs/out")" "$status"
  else
    skip "fuzzers, 30 s each (build-fuzz)"
  fi
fi

if selected package; then
  if built pkg; then
    begin "Debian package (build-pkg)"
    run sh scripts/check-package.sh "$(ls build-pkg/kravit_*.deb)"
    if [ "$status" -eq 0 ]; then finish 1 0 0; else finish 0 1 "$status"; fi
  else
    skip "Debian package (build-pkg)"
  fi
fi

# The browser's site, and its tests in the browsers against the native
# headless host.
if selected browser; then
  if built test && built web; then
    begin "browser site (build-web) and its tests"
    run sh tests/web/run.sh build-web/site build-test/bin
    finish "$(number_after '# pass ')" $(($(number_after '# fail ') + $(number_after '# cancelled '))) "$status"
  else
    skip "browser site (build-web) and its tests"
  fi
fi

[ -z "$failed_stages" ] || echo "failed: $failed_stages"
echo "$passed passed, $failed failed ($(($(date +%s) - run_start)) s)"
[ "$failed" -eq 0 ]
