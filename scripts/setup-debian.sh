#!/bin/sh
# Installs the Debian packages that building the game and its package
# (and, with --test, testing it and checking the package) needs and that
# are not there yet; as root itself, else through sudo.
set -eu
packages="cmake g++ make pkg-config libsdl2-dev libpng-dev console-cyrillic dpkg-dev file"
web="emscripten node-acorn terser"
# Orca heard through speech-dispatcher's generic module (its own package),
# on a desktop of the tests' own: the accessibility bus, a window manager,
# the keyboard's Russian group.
screen_reader="orca speech-dispatcher python3-speechd at-spi2-core openbox x11-xkb-utils"
case "${1:-}" in
  --test) packages="$packages libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-apps \
    libgeonames-common clang clang-format libclang-rt-14-dev lintian appstream desktop-file-utils \
    $web chromium firefox-esr webkit2gtk-driver pulseaudio pulseaudio-utils dbus-daemon \
    $screen_reader" ;;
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
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup-debian: these packages are missing:$missing; run this as root, or install sudo" >&2
    exit 1
  fi
  sudo="sudo"
fi
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
