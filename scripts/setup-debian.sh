#!/bin/sh
# Installs the Debian packages that building the game (and, with --test,
# testing it and checking its package) needs and that are not there yet.
set -eu
packages="cmake g++ make pkg-config libsdl2-dev libpng-dev console-cyrillic"
web="emscripten node-acorn"
case "${1:-}" in
  --test) packages="$packages libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-apps \
    libgeonames-common clang libclang-rt-14-dev dpkg-dev lintian appstream desktop-file-utils file \
    $web chromium firefox-esr webkit2gtk-driver pulseaudio pulseaudio-utils" ;;
  --web) packages="cmake make console-cyrillic $web" ;;
esac
# The browser tests' driver runs on Node with npm, from Debian unless the
# machine has its own already.
if [ "${1:-}" = "--test" ] && ! command -v npm >/dev/null; then packages="$packages nodejs npm"; fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
