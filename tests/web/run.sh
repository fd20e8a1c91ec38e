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
# itself on a free loopback port; the files run one after another, so that
# the real-time one has the machine to itself.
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
KRAVIT_WEB_SITE=$site KRAVIT_NATIVE_BIN=$bin exec node --test --test-concurrency=1 --test-reporter=tap \
  ./*.test.mjs
