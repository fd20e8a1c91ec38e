#!/bin/bash
# The figures a player notices, taken in a real window on a virtual X
# display: how soon the game shows its first picture, how soon a key shows
# on the screen, the CPU the game takes while its menu waits and while the
# title flies, how many pictures the title's flight shows a step, and how
# well the pictures of the flight and of the cat animation keep the pace
# their tones set.
#
#   bench/player_figures.sh [build dir] [runs]
#
# Builds the build dir (default build/, Release when it is made here) when
# something is out of date, installs xvfb, xdotool and dosbox when they are
# missing (with sudo when not root), runs the game and the cat animation
# RUNS times each (default 5) and prints the median and range of every
# figure. With PLAYER_FIGURES_BUILD=no it measures the build dir as it is,
# for a series of runs of one binary while the sources change. Each program
# gets a settings folder of its own (XDG_CONFIG_HOME): a window size that
# the user's own runs remembered plays no part, and the window size the
# runs leave behind is not written over the user's.
#
# The speed of a shared machine drifts, up to twice as slow from one hour to
# the next, and CPU figures with it. So each run also measures DOSBox idle
# at its prompt under the same Xvfb, right after the game: it emulates a
# fixed number of cycles a millisecond and redraws its window, a steady
# load whose CPU follows the machine's speed (a plain SDL window waiting for
# events takes none at all, and a ratio to nothing means nothing). The game's
# CPU is printed beside it as a ratio, run by run.
#
# Every time but the cat's whole run is a moment on the screen, from the
# window host's KRAVIT_FRAME_LOG (one line per picture shown, wall-clock
# seconds; line 0 is the zero of the sound log). KRAVIT_SOUND_LOG only says
# where an animation's tones begin and that they have the lengths expected:
# its times are the program's own schedule, so a length taken from them
# would equal its ideal whatever the screen did. Key presses go through one
# xdotool that reads its commands from a pipe, so that the time taken just
# before writing a command is not late by the start-up of a new xdotool
# process.
set -euo pipefail
export LC_NUMERIC=C  # decimal points in $EPOCHREALTIME and awk

# One tick of the PC clock, in seconds.
tick=$(awk 'BEGIN { printf "%.9f", 65536 / 1193182 }')
flight_steps=240     # each paced by one tone of 2 ticks
flight_step_ticks=2
cat_short_tones=70   # 3-tick tones (eye rims, then the disc), then 7-tick ones (the tail)
cat_short_ticks=3
cat_long_ticks=7
cat_tones=118
cat_ticks=$((cat_short_tones * cat_short_ticks + (cat_tones - cat_short_tones - 1) * cat_long_ticks))
keys_wanted=40       # Down keys over all the runs: enough for a worst case to mean something
key_gap=0.5          # seconds between keys: each key's picture is shown well before the next
idle_seconds=10
reference_settle=3   # seconds from DOSBox's window to its prompt, idle
reference_seconds=20 # as long as the flight's stretch
key_at=28.5          # seconds in: the title's tune plays, so the key ends the title at once

if [[ ${PLAYER_FIGURES_INSIDE:-} != 1 ]]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  build=${1:-$root/build}
  runs=${2:-5}
  [[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "player_figures: runs must be a positive number" >&2; exit 2; }

  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  missing=()
  command -v xvfb-run >/dev/null || missing+=(xvfb xauth)
  command -v xdotool >/dev/null || missing+=(xdotool)
  command -v dosbox >/dev/null || missing+=(dosbox)
  if ((${#missing[@]})); then
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi

  if [[ ${PLAYER_FIGURES_BUILD:-yes} != no ]]; then
    if [[ ! -f $build/CMakeCache.txt ]]; then
      sh "$root/scripts/setup-debian.sh"
      cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$build" -j8 --target kravit start win >/dev/null
  fi
  [[ -x $build/bin/kravit && -x $build/bin/start && -x $build/bin/win ]] ||
    { echo "player_figures: no kravit, start and win in $build/bin" >&2; exit 2; }
  build=$(cd "$build" && pwd)
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
  PLAYER_FIGURES_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$0" "$build/bin" "$runs" "$root/data" "${build_type:-none}"
fi

bin=$1
runs=$2
data=$3
build_type=$4
presses=$(((keys_wanted + runs - 1) / runs))  # Down keys per run of the game
work=$(mktemp -d)
samples=$work/samples
mkdir "$samples"
pid=""
xdo=""
gl_driver=""
window_size=""
dosbox_version=""
cleanup() {
  [[ -z $pid ]] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "player_figures: $*" >&2
  exit 1
}

# Sums and differences of wall-clock moments, too long for awk's default
# number format.
after() { awk -v t="$1" -v d="$2" 'BEGIN { printf "%.6f", t + d }'; }
between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }

sleep_until() {
  sleep "$(awk -v t="$1" -v now="$EPOCHREALTIME" 'BEGIN { d = t - now; print (d > 0 ? d : 0) }')"
}

add() { echo "$2" >>"$samples/$1"; }

# Nanoseconds on the CPU of every thread of the given processes.
cpu_ns() {
  local total=0 p task run rest
  for p in "$@"; do
    for task in /proc/"$p"/task/*/schedstat; do
      read -r run rest <"$task" 2>/dev/null || continue
      total=$((total + run))
    done
  done
  echo "$total"
}

# The awk both analyses share. frame[1..frames] are the moments pictures
# were shown; ideal[0..n-1] the moments an animation's steps should change
# the picture: its first tone's start, then the lengths its steps are known
# to have. For each such boundary the first picture shown after it tells
# how late the screen was, and the slope of those pictures against their
# ideal moments (least squares) whether the animation ran fast or slow.
# The anchor is the first tone, not its picture: every picture comes some
# milliseconds after its moment, and measured from a first picture that is
# later than most, any picture a little less late would fall before its
# boundary and the next step's picture would count, a whole step late.
common_awk='
  function out(name, value) { printf "%.6f\n", value >> (samples "/" name) }
  function die(why) { print "player_figures: " what ": " why > "/dev/stderr"; exit 1 }
  function on_screen(name, n,    k, f, x, y, mx, my, sxx, sxy) {
    f = 1
    for (k = 0; k < n; ++k) {
      while (f <= frames && frame[f] <= ideal[k]) ++f
      if (f > frames) die("no picture after step boundary " (k + 1) " of " name)
      shown[k] = frame[f]
      printf "%.6f %s, boundary %d\n", (shown[k] - ideal[k]) * 1000, what, k + 1 >> (samples "/" name "_late")
      mx += ideal[k] - ideal[0]
      my += shown[k] - shown[0]
    }
    mx /= n
    my /= n
    for (k = 0; k < n; ++k) {
      x = ideal[k] - ideal[0] - mx
      y = shown[k] - shown[0] - my
      sxx += x * x
      sxy += x * y
    }
    out(name "_drift", (sxy / sxx - 1) * 100)
  }
  # A log that does not follow the pattern the ideal moments assume would
  # make every figure of the animation wrong.
  function check_length(entry, ticks) {
    if (length_[entry] < ticks * tick - 0.001 || length_[entry] > ticks * tick + 0.001)
      die("sound entry " entry " lasts " length_[entry] " s, not " ticks " ticks")
  }'

children_of() { cat /proc/"$1"/task/*/children 2>/dev/null || true; }

# Per cent of one core: nanoseconds used over seconds of wall clock.
per_cent() { awk -v ns="$1" -v s="$2" 'BEGIN { printf "%.3f", ns / 1e9 / s * 100 }'; }

game_run() {
  local run=$1 dir=$work/game$1 start t0 t1 c0 c1 keys=()
  mkdir "$dir" "$dir/play" "$dir/config"
  cp "$data"/*.dat "$dir/play/"
  cd "$dir/play"
  start=$EPOCHREALTIME
  XDG_CONFIG_HOME=$dir/config KRAVIT_HOST=window KRAVIT_FRAME_LOG=$dir/frames \
    KRAVIT_SOUND_LOG=$dir/sound "$bin/kravit" >"$dir/out" 2>&1 &
  pid=$!
  timeout 20 xdotool search --sync --class kravit windowfocus --sync >/dev/null 2>&1 ||
    fail "run $run: no window of the game appeared"
  window_size=$(xdotool search --class kravit getwindowgeometry 2>/dev/null |
    sed -n 's/^ *Geometry: //p' | head -n 1 || true)
  gl_driver=$(grep -o '[a-z0-9_]*_dri\.so' /proc/"$pid"/maps | sort -u | head -n 1 || true)

  # The title's flight lasts from about 0.2 s to 26.6 s; its drawing is
  # done by the title program, its showing by the game's window.
  sleep_until "$(after "$start" 3)"
  local children flyers
  read -ra children <<<"$(children_of "$pid" | tr '\n' ' ')"
  flyers=("$pid" "${children[@]}")
  t0=$EPOCHREALTIME c0=$(cpu_ns "${flyers[@]}")
  sleep 20
  t1=$EPOCHREALTIME c1=$(cpu_ns "${flyers[@]}")
  add flight_cpu "$(per_cent $((c1 - c0)) "$(between "$t0" "$t1")")"

  exec {xdo}> >(exec xdotool - >/dev/null 2>&1)
  sleep_until "$(after "$start" "$key_at")"
  printf 'key space\n' >&"$xdo"
  sleep 1.5
  for ((k = 0; k < presses; ++k)); do
    keys+=("$EPOCHREALTIME")
    printf 'key Down\n' >&"$xdo"
    sleep "$key_gap"
  done
  exec {xdo}>&-

  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "run $run: the game ended early: $(cat "$dir/out")"
  t0=$EPOCHREALTIME c0=$(cpu_ns "$pid")
  sleep "$idle_seconds"
  t1=$EPOCHREALTIME c1=$(cpu_ns "$pid")
  add idle_cpu "$(per_cent $((c1 - c0)) "$(between "$t0" "$t1")")"

  kill "$pid"  # as the window's close button would; the host flushes its logs
  wait "$pid" || fail "run $run: the game did not end cleanly: $(cat "$dir/out")"
  pid=""
  cd "$work"

  [[ -s $dir/frames ]] || fail "this build's window host keeps no frame log (KRAVIT_FRAME_LOG)"
  awk -v start="$start" -v keys="${keys[*]}" -v key_gap="$key_gap" -v what="run $run" \
    -v samples="$samples" -v tick="$tick" -v steps="$flight_steps" -v step_ticks="$flight_step_ticks" \
    "$common_awk"'
    FNR == 1 { file++ }
    file == 1 && $2 == 0 { host_start = frame[0] = $1; next }
    file == 1 { frame[++frames] = $1; next }
    file == 2 { sound[FNR] = $1; length_[FNR] = $2; hz[FNR] = $3; entries = FNR }
    END {
      if (frames == 0) die("no frame was shown")
      if (entries <= steps || hz[1] != 20000 || hz[steps] != 20000 || hz[steps + 1] == 20000)
        die("the sound log does not hold " steps " flight tones and a tune (" entries " entries)")
      for (k = 1; k <= steps; ++k) check_length(k, step_ticks)
      out("first_frame", (frame[1] - start) * 1000)
      # A picture is taken when its drawing begins, after the frame before
      # it has been shown; the first one begun after the flight'"'"'s first
      # tone shows the tiles (one display frame late at worst).
      first_tone = host_start + sound[1]
      for (f = 1; f <= frames && frame[f - 1] < first_tone; ++f) {}
      if (f > frames) die("no frame after the first flight tone")
      out("first_flight_frame", (frame[f] - start) * 1000)
      # The tones only mark where the flight is; what is counted is the
      # pictures the window showed between them.
      last_tone = host_start + sound[steps]
      for (f = 1; f <= frames; ++f) pictures += frame[f] > first_tone && frame[f] <= last_tone
      out("flight_pictures", pictures / (steps - 1))
      for (k = 0; k < steps; ++k) ideal[k] = first_tone + k * step_ticks * tick
      on_screen("flight", steps)
      n = split(keys, key, " ")
      for (k = 1; k <= n; ++k) {
        # The last picture before the next key: a box erased in one picture
        # and drawn in the next has reached the screen with the second.
        shown_key = 0
        for (f = 1; f <= frames; ++f)
          if (frame[f] > key[k] && frame[f] < key[k] + key_gap) shown_key = frame[f]
        if (!shown_key) die("no frame followed Down key " k)
        printf "%.6f %s, key %d\n", (shown_key - key[k]) * 1000, what, k >> (samples "/key_to_screen")
      }
    }' "$dir/frames" "$dir/sound"
}

cat_run() {
  local run=$1 dir=$work/cat$1 start end
  mkdir "$dir" "$dir/config"
  cd "$dir"
  start=$EPOCHREALTIME
  XDG_CONFIG_HOME=$dir/config KRAVIT_HOST=window KRAVIT_FRAME_LOG=$dir/frames \
    KRAVIT_SOUND_LOG=$dir/sound "$bin/win" >"$dir/out" 2>&1 ||
    fail "cat run $run failed: $(cat "$dir/out")"
  end=$EPOCHREALTIME
  cd "$work"
  [[ -s $dir/frames ]] || fail "cat run $run: no frame log"
  awk -v start="$start" -v end="$end" -v tones="$cat_tones" -v short_tones="$cat_short_tones" \
    -v short_ticks="$cat_short_ticks" -v long_ticks="$cat_long_ticks" -v tick="$tick" \
    -v what="cat run $run" -v samples="$samples" "$common_awk"'
    FNR == 1 { file++ }
    file == 1 && $2 == 0 { host_start = $1; next }
    file == 1 { frame[++frames] = $1; next }
    file == 2 { sound[FNR] = $1; length_[FNR] = $2; entries = FNR }
    END {
      if (entries != tones) die(entries " tones, not " tones)
      # The end of the animation cuts its last tone short.
      for (k = 1; k < tones; ++k) check_length(k, k <= short_tones ? short_ticks : long_ticks)
      out("cat_run", end - start)
      ideal[0] = host_start + sound[1]
      for (k = 1; k < tones; ++k)
        ideal[k] = ideal[k - 1] + (k <= short_tones ? short_ticks : long_ticks) * tick
      on_screen("cat", tones)
    }' "$dir/frames" "$dir/sound"
}

# DOSBox with its own defaults (a home of its own: no user's dosbox.conf)
# at its prompt; then the run's game figures over its CPU.
reference_run() {
  local run=$1 dir=$work/dosbox$1 t0 t1 c0 c1 reference
  mkdir "$dir"
  cd "$dir"
  HOME=$dir SDL_AUDIODRIVER=dummy dosbox >"$dir/out" 2>&1 &
  pid=$!
  timeout 20 xdotool search --sync --class dosbox >/dev/null 2>&1 ||
    fail "run $run: no window of DOSBox appeared: $(cat "$dir/out")"
  sleep "$reference_settle"
  t0=$EPOCHREALTIME c0=$(cpu_ns "$pid")
  sleep "$reference_seconds"
  t1=$EPOCHREALTIME c1=$(cpu_ns "$pid")
  kill -0 "$pid" 2>/dev/null || fail "run $run: DOSBox ended early: $(cat "$dir/out")"
  kill "$pid"
  wait "$pid" || true  # its exit status on a signal says nothing about the figure
  pid=""
  cd "$work"
  dosbox_version=$(sed -n 's/^DOSBox version \([^ ]*\).*/\1/p' "$dir/out" | head -n 1)
  reference=$(per_cent $((c1 - c0)) "$(between "$t0" "$t1")")
  add reference_cpu "$reference"
  awk -v r="$reference" 'BEGIN { if (r <= 0) exit 1 }' || fail "run $run: DOSBox took no CPU"
  add flight_ratio "$(awk -v g="$(tail -n 1 "$samples/flight_cpu")" -v r="$reference" \
    'BEGIN { printf "%.4f", g / r }')"
  add idle_ratio "$(awk -v g="$(tail -n 1 "$samples/idle_cpu")" -v r="$reference" \
    'BEGIN { printf "%.4f", g / r }')"
}

for ((i = 1; i <= runs; ++i)); do
  echo "player_figures: run $i of $runs" >&2
  game_run "$i"
  reference_run "$i"
  cat_run "$i"
done

# name, label, unit, decimals, ideal (blank for none)
row() {
  sort -g "$samples/$1" | awk -v label="$2" -v unit="$3" -v d="$4" -v ideal="$5" '
    { v[NR] = $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      f = "%." d "f"
      range = sprintf(f " to " f " %s", v[1], v[NR], unit)
      printf "%-50s %12s  %-26s %s\n", label " (" NR ")", sprintf(f " %s", median, unit), range, ideal
    }'
}
# The worst of all the samples by itself, the figure a goal is set for,
# with where it was taken (samples "VALUE WHERE").
worst() {
  sort -g "$samples/$1" | awk -v label="$2" -v unit="$3" -v d="$4" -v ideal="$5" '
    { v = $1; $1 = ""; where = "at " substr($0, 2) }
    END { printf "%-50s %12s  %-26s %s\n", label " (of " NR ")", sprintf("%." d "f %s", v, unit), where, ideal }'
}
ideal_of() { awk -v t="$1" -v tick="$tick" 'BEGIN { printf "%.4f s (%d ticks)", t * tick, t }'; }
ms_of() { awk -v t="$1" -v tick="$tick" 'BEGIN { printf "%.1f", t * tick * 1000 }'; }

echo "KRAVIT figures: $runs runs, $(nproc) cores, $build_type build, Xvfb 1280x1024x24," \
  "window ${window_size:-of unknown size}, GL driver ${gl_driver:-none found}, reference DOSBox ${dosbox_version:-(version not printed)}"
printf "%-50s %12s  %-26s %s\n" "figure (samples)" "median" "range" "ideal"
row first_frame "start-up to the first frame" ms 0 ""
row first_flight_frame "start-up to the first flight frame" ms 0 ""
row key_to_screen "key to screen (Down in the menu)" ms 1 ""
worst key_to_screen "key to screen: the worst key" ms 1 "goal: 16.7 ms at most (a 60 Hz frame)"
row idle_cpu "CPU, menu waiting for a key" % 2 ""
row flight_cpu "CPU, title flight (game + title)" % 1 ""
row reference_cpu "CPU, DOSBox at its prompt (the reference)" % 2 ""
row idle_ratio "CPU ratio, menu waiting / DOSBox" "" 3 ""
row flight_ratio "CPU ratio, title flight / DOSBox" "" 2 ""
row flight_pictures "flight: pictures shown per step" "" 3 "1 (goal 0.95 to 1.05)"
row flight_drift "flight on screen: pace drift" % 3 "0 %"
row flight_late "flight on screen: step picture lateness" ms 1 \
  "0 ms; steps of $(ms_of $flight_step_ticks) ms ($flight_step_ticks ticks)"
worst flight_late "flight on screen: the latest step picture" ms 1 ""
row cat_run "cat: whole run" s 3 "$(ideal_of $cat_ticks)"
row cat_drift "cat on screen: pace drift" % 3 "0 %"
row cat_late "cat on screen: step picture lateness" ms 1 \
  "0 ms; steps of $(ms_of $cat_short_ticks), $(ms_of $cat_long_ticks) ms ($cat_short_ticks, $cat_long_ticks ticks)"
worst cat_late "cat on screen: the latest step picture" ms 1 ""
