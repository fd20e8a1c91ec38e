#!/bin/bash
# How much CPU the game takes while its menu waits for a key: starts it in
# a window on a virtual X display, lets it reach the menu, and counts the
# CPU time of all its threads over a stretch of idle time.
#
#   bench/menu_idle_cpu.sh [path/to/kravit] [seconds to measure]
#
# Needs xvfb-run (Debian package xvfb); with xdotool it also ends the title
# animation by a key, so that the menu is what gets measured. The flight
# of the title lasts about 26 s and a key ends the animation only once it
# is over, so the measuring starts half a minute after the game. Prints:
#   menu idle CPU: X.XX % of one core
set -euo pipefail

default=build/bin/kravit
[[ -x $default || ! -x build/game/kravit ]] || default=build/game/kravit
binary=${1:-$default}
seconds=${2:-10}
settle_seconds=2
menu_after_seconds=30

if [[ ${MENU_IDLE_CPU_INSIDE:-} != 1 ]]; then
  if [[ ! -x $binary ]]; then
    echo "menu_idle_cpu: $binary is not an executable; build the game first" >&2
    exit 2
  fi
  command -v xvfb-run >/dev/null || {
    echo "menu_idle_cpu: xvfb-run is missing (Debian package xvfb)" >&2
    exit 2
  }
  binary=$(realpath "$binary")
  MENU_IDLE_CPU_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$binary" "$seconds"
fi

# User plus system time of the whole process, in clock ticks. The command
# name in field 2 may hold blanks, so count the fields after its ')'.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12]))
}

now_ns() { date +%s%N; }

# The game's data files are looked for in the current directory; run it in
# a scratch one so that nothing it might write lands in the tree, with a
# settings folder of its own: a window size the user's runs remembered
# would change the figure, and the run's own is not written over it.
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir "$work/config"
XDG_CONFIG_HOME=$work/config KRAVIT_HOST=window "$1" >"$work/out.log" 2>&1 &
pid=$!

sleep "$settle_seconds"
# A key ends the title animation if it is still on; the menu ignores it.
if command -v xdotool >/dev/null; then
  xdotool search --class kravit windowfocus --sync key space >/dev/null 2>&1 || true
fi
sleep $((menu_after_seconds - settle_seconds))
if ! kill -0 "$pid" 2>/dev/null; then
  echo "menu_idle_cpu: the game ended before its menu could be measured:" >&2
  cat "$work/out.log" >&2
  exit 1
fi

ticks_per_second=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks "$pid")
start_ns=$(now_ns)
sleep "$seconds"
end_ticks=$(cpu_ticks "$pid")
end_ns=$(now_ns)

# Hundredths of a per cent, in integers: ticks / CLK_TCK / elapsed * 100.
used=$((end_ticks - start_ticks))
elapsed_ns=$((end_ns - start_ns))
hundredths=$((used * 10000 * 1000000000 / (ticks_per_second * elapsed_ns)))
printf 'menu idle CPU: %d.%02d %% of one core\n' $((hundredths / 100)) $((hundredths % 100))
