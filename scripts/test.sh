#!/bin/sh
# Sets up, builds everything from nothing and runs the whole test suite:
# plainly, under the address and undefined-behaviour sanitizers, the tests
# that start threads under the thread sanitizer, the three fuzzers for a
# bounded time, the Debian package as a player would install it, the
# browser's site in headless browsers against the native build, and the
# game and the site heard through a real screen reader (Orca).
#
#   sh scripts/test.sh [--again] [STAGE ...]
#
# A STAGE is native, asan, tsan, fuzz, package, browser or screen-reader;
# none means all of them. --again keeps the build trees and builds only
# what changed, for a developer repeating a stage; without it every tree
# is built afresh, as CI does.
#
# The builds and test selections are CMakePresets.json's; a test binary's
# CTest labels say which runs take it (`threads`, `window`). The trees are
# built side by side, sharing one pool of compile jobs; then the stages
# run one after another, but for the fuzzers and the package check, which
# run beside the sanitizer's tests that open no window and are shown whole
# once they have ended. The browser's stages come last. A line
# "== ..." opens each stage and one result line closes it; the last line
# is the whole run's "N passed, N failed". Every stage runs even when
# another failed; the exit status is non-zero when anything failed.
set -u
cd "$(dirname "$0")/.." || exit 2
all="native asan tsan fuzz package browser screen-reader"
again=0 stages=""
for arg; do
  case $arg in
    --again) again=1 ;;
    native|asan|tsan|fuzz|package|browser|screen-reader) stages="$stages $arg" ;;
    *) echo "usage: sh scripts/test.sh [--again] [$(echo $all | tr ' ' '|') ...]" >&2; exit 2 ;;
  esac
done
[ -n "$stages" ] || stages=$all
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_start=$(date +%s)

passed=0 failed=0 failed_stages=""

selected() { case " $stages " in *" $1 "*) return 0 ;; esac; return 1; }

# Adds a stage's counts to the run's and closes it; a stage that failed and
# counted no failure (a build that broke, a tool that never got to its
# tests) counts as one.
finish() {  # title, passed, failed, status, seconds
  p=$2 f=$3
  [ "$4" -eq 0 ] || [ "$f" -gt 0 ] || f=1
  passed=$((passed + p)) failed=$((failed + f))
  [ "$f" -eq 0 ] || failed_stages="$failed_stages${failed_stages:+; }$1"
  echo "-- $1: $p passed, $f failed ($5 s)"
}

# Runs a command with its output (standard error too) shown and kept in
# $logs/NAME.out, its exit status in $logs/NAME.status and its seconds in
# $logs/NAME.seconds.
run() {  # name, command...
  name=$1
  shift
  start=$(date +%s)
  { "$@" 2>&1; echo $? >"$logs/$name.status"; } | tee "$logs/$name.out"
  echo $(($(date +%s) - start)) >"$logs/$name.seconds"
}

# The same in the background, its output only kept; `report` shows it.
run_aside() {  # name, command...
  run "$@" >/dev/null &
  eval "pid_$1=$!"
}

# The number after `prefix` in the last line of a stage's output that
# starts with it, or 0.
number_after() {  # name, prefix
  n=$(sed -n "s/^$2\([0-9][0-9]*\).*/\1/p" "$logs/$1.out" | tail -n 1)
  echo "${n:-0}"
}

# A stage's "passed failed" from its output, by the tool that made it.
counts() {  # name, kind
  out=$logs/$1.out
  case $2 in
    ctest)
      line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -n 1)
      if [ -n "$line" ]; then
        total=${line##* out of } bad=${line#*passed, }
        bad=${bad%% tests failed*}
        echo "$((total - bad)) $bad"
      else
        echo "0 0"
      fi ;;
    fuzz) echo "$(grep -c ': .*passed$' "$out") $(grep -c ': FAILED' "$out")" ;;
    package) if [ "$(cat "$logs/$1.status")" -eq 0 ]; then echo "1 0"; else echo "0 1"; fi ;;
    none) echo "0 0" ;;
    tap) echo "$(number_after "$1" '# pass ') $(($(number_after "$1" '# fail ') + $(number_after "$1" '# cancelled ')))" ;;
  esac
}

# Closes a stage run by `run`; with --shown its output is on the screen
# already, else it is shown now, once the stage has ended.
report() {  # [--shown] name, kind, title
  shown=0
  [ "$1" != --shown ] || { shown=1; shift; }
  eval "[ -z \"\${pid_$1:-}\" ] || wait \$pid_$1"
  if [ "$shown" -eq 0 ]; then
    echo "== $3"
    cat "$logs/$1.out"
  fi
  # shellcheck disable=SC2046
  finish "$3" $(counts "$1" "$2") "$(cat "$logs/$1.status")" "$(cat "$logs/$1.seconds")"
}

# Whether a stage is to run: chosen, and its trees built; a stage whose
# trees did not build has failed once already, in the builds, and says so.
ready() {  # stage, trees, title
  selected "$1" || return 1
  for t in $2; do
    built "$t" && continue
    echo "== $3"
    echo "-- $3: not run, its build failed"
    return 1
  done
}

# A stage shown as it runs.
live_stage() {  # stage, trees, name, kind, title, command...
  ready "$1" "$2" "$5" || return 0
  name=$3 kind=$4 title=$5
  shift 5
  echo "== $title"
  run "$name" "$@"
  report --shown "$name" "$kind" "$title"
}

# A stage run aside (run_aside), shown once it has ended.
aside_stage() {  # stage, trees, name, kind, title
  ! ready "$1" "$2" "$5" || report "$3" "$4" "$5"
}

# Runs a command on a virtual X display of its own. Xvfb finds the free
# display number itself, so that runs side by side never take the same one
# (xvfb-run -a looks first and starts after, which two runs can both pass);
# and it never resets when its last client has gone, which refuses the
# window of a test that connects in that moment ("no display found").
on_display() {  # command...
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number" 2>/dev/null &
  server=$!
  i=0
  while ! grep -q '^[0-9]' "$number"; do
    if [ "$i" -ge 200 ] || ! kill -0 "$server" 2>/dev/null; then
      echo "test.sh: Xvfb named no display" >&2
      rm -f "$number"
      return 1
    fi
    i=$((i + 1))
    sleep 0.05
  done
  DISPLAY=:$(cat "$number") "$@"
  status=$?
  kill "$server"
  wait "$server" 2>/dev/null
  rm -f "$number"
  return "$status"
}

# CTest under a virtual display, so that the window host is tested for
# real; an empty selection is a failure, not a pass.
ctest_preset() {  # test preset
  on_display ctest --preset "$1" -j"$jobs" --no-tests=error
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
    browser|screen-reader) echo "test web" ;;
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

# Without the tools nothing else can run.
title="setup (scripts/setup-debian.sh --test)"
echo "== $title"
run setup sh scripts/setup-debian.sh --test
report --shown setup none "$title"
if [ "$failed" -gt 0 ]; then
  echo "$passed passed, $failed failed"
  exit 1
fi

trees=""
for s in $stages; do
  for t in $(trees_of "$s"); do
    case " $trees " in *" $t "*) ;; *) trees="$trees $t" ;; esac
  done
done
title="builds ($(echo $trees | sed 's/[^ ]*/build-&/g'))"
echo "== $title"
# shellcheck disable=SC2086
run builds build_trees $trees
finish "$title" 0 "$(cat "$logs/builds.status")" 0 "$(cat "$logs/builds.seconds")"

native="native suite (build-test)"
asan="address and undefined-behaviour sanitizers (build-asan)"
# The real window loads and unloads system modules whose leaks the leak
# checker can no longer name: there it checks everything but leaks.
asan_window="the real window's tests, address sanitizer without the leak check (build-asan)"
# The display and key input of the window, the sound player, the
# screenshots' writer, the launch server's connection, the speech worker.
tsan="thread sanitizer, the tests labelled threads (build-tsan)"
fuzz="fuzzers, 30 s each (build-fuzz)"
package="Debian package (build-pkg)"

live_stage native test native ctest "$native" ctest_preset test
# The fuzzers and the package check beside the sanitizer's tests that open
# no window: the tests of the real window, whose pictures and keys come in
# real time, run with the machine to themselves.
! selected fuzz || ! built fuzz || run_aside fuzz sh fuzz/run.sh 30
! selected package || ! built pkg || run_aside package sh scripts/check-package.sh build-pkg/kravit_*.deb
live_stage asan asan asan ctest "$asan" ctest_preset asan
aside_stage fuzz fuzz fuzz fuzz "$fuzz"
aside_stage package pkg package package "$package"
live_stage asan asan asan_window ctest "$asan_window" ctest_preset asan-window
live_stage tsan tsan tsan ctest "$tsan" ctest_preset tsan
# The browser's site, and its tests in the browsers against the native
# headless host.
live_stage browser "test web" browser tap "browser site (build-web) and its tests" \
  sh tests/web/run.sh build-web/site build-test/bin
# Orca reading the game's window and the site, each scenario on a desktop
# session of its own (its own X server, bus and speech-dispatcher): it
# needs no display of this run's.
live_stage screen-reader "test web" screen_reader tap "the game and the site through Orca (build-test, build-web)" \
  sh tests/screen_reader/run.sh

[ -z "$failed_stages" ] || echo "failed: $failed_stages"
echo "$passed passed, $failed failed ($(($(date +%s) - run_start)) s)"
[ "$failed" -eq 0 ]
