#!/bin/sh
# The browser tests of the web site, every tests/web/*.test.mjs: among them
# the scripted page against the native headless host, pixel for pixel, in
# Chromium, Firefox and WebKit, and the live page played in real time.
#
#   tests/web/run.sh [site dir] [native bin dir]
#
# Defaults: build-web/site and build-test/bin of the repository. Needs
# Debian's chromium, firefox-esr, webkit2gtk-driver (WebKit runs on an Xvfb
# display of its own, package xvfb), pulseaudio and pulseaudio-utils (the
# sound heard) and Node; installs the test's node
# modules (npm ci) unless they are there. Each test file serves the site
# itself on a free loopback port. The files run side by side, a few at a
# time (KRAVIT_WEB_JOBS, by default from the processors this may use), and
# then, with the machine to themselves, the two that measure time and
# sound: the live page in real time and the tune heard (side by side where
# there are eight processors or more, else one after the other).
# Each part's TAP ends with its counts; the lines after both give their
# sums, for the whole stage.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=${1:-$root/build-web/site}
bin=${2:-$root/build-test/bin}
case $site in /*) ;; *) site=$(pwd)/$site ;; esac
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac

fail() { echo "tests/web: $*" >&2; exit 2; }
[ -f "$site/index.html" ] || fail "no site at $site (sh scripts/web.sh builds it)"
[ -x "$bin/kravit" ] || fail "no native kravit in $bin (the native build first)"
command -v node >/dev/null || fail "node is missing (Debian package nodejs)"
command -v npm >/dev/null || fail "npm is missing (Debian package npm)"
# Each engine, or the setting that names it instead.
need() { # setting package command...
  setting=$1 package=$2
  shift 2
  eval "[ -n \"\${$setting:-}\" ]" && return
  for c in "$@"; do command -v "$c" >/dev/null && return; done
  fail "$1 is missing (Debian package $package; or set $setting)"
}
need KRAVIT_CHROMIUM chromium chromium chromium-browser google-chrome
need KRAVIT_FIREFOX firefox-esr firefox-esr firefox
need KRAVIT_WEBKIT_DRIVER webkit2gtk-driver WebKitWebDriver
need KRAVIT_XVFB xvfb Xvfb
# The tune is heard through a PulseAudio null sink of the test's own.
command -v pulseaudio >/dev/null || fail "pulseaudio is missing (Debian package pulseaudio)"
command -v parec >/dev/null || fail "parec is missing (Debian package pulseaudio-utils)"

cd "$here"
# npm ci deletes node_modules first: only when what is there is not what
# package.json pins, so that a browser test running from this tree already
# keeps its modules.
npm ls --all >/dev/null 2>&1 || npm ci --no-audit --no-fund --loglevel=error >/dev/null
alone="real_time.test.mjs tune_heard.test.mjs"
side_by_side=""
for file in *.test.mjs; do
  case " $alone " in *" $file "*) ;; *) side_by_side="$side_by_side $file" ;; esac
done
# A file a processor this may use, six at most: beyond that the longest
# file alone sets the time.
jobs=${KRAVIT_WEB_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 6 ] || jobs=6

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
part() {  # name, concurrency, files...
  name=$1 concurrency=$2
  shift 2
  { KRAVIT_WEB_SITE=$site KRAVIT_NATIVE_BIN=$bin node --test --test-concurrency="$concurrency" \
      --test-reporter=tap "$@"; echo $? >"$out/$name.status"; } | tee "$out/$name.tap"
}
# shellcheck disable=SC2086 # the file names have no blanks
part side-by-side "$jobs" $side_by_side
# Those two side by side only where processors are to spare for both (each
# keeps a browser, its renderer and node busy in real time): on a small
# machine one after the other, so that neither takes time from the other.
timed=1
[ "$(nproc)" -lt 8 ] || timed=2
# shellcheck disable=SC2086
part alone "$timed" $alone

# The sum over both parts of each count in their last lines.
status=0
for name in side-by-side alone; do
  [ "$(cat "$out/$name.status")" -eq 0 ] || status=1
done
for count in tests suites pass fail cancelled skipped todo; do
  n=0
  for name in side-by-side alone; do
    m=$(sed -n "s/^# $count \([0-9][0-9]*\)$/\1/p" "$out/$name.tap" | tail -n 1)
    n=$((n + ${m:-0}))
  done
  echo "# $count $n"
done
exit $status
