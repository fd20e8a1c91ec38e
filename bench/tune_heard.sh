#!/bin/sh
# The title tune as heard in Chromium and Firefox (bench/tune_heard.mjs):
# serves the site on a free loopback port and plays the tune RUNS times in
# each engine, each into a PulseAudio null sink of its own.
#
#   bench/tune_heard.sh [site dir] [runs] [engines] [tap seconds]
#
# Defaults: build-web/site, 10 runs, chromium,firefox, a tap 1 s after the
# first picture. Needs the Debian packages pulseaudio and pulseaudio-utils.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$root/build-web/site}
runs=${2:-10}
engines=${3:-chromium,firefox}
tap=${4:-1}
[ -f "$site/index.html" ] || { echo "tune_heard: no site at $site" >&2; exit 2; }
site=$(cd "$site" && pwd)
. "$root/bench/serve_site.sh"
node_modules
serve_site "$site" tune_heard
node "$root/bench/tune_heard.mjs" "http://127.0.0.1:$port/" "$runs" "$engines" "$tap"
