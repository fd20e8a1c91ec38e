#!/bin/sh
# The web site's figures in headless Chromium (bench/web_figures.mjs):
# serves the site on a free loopback port and measures it RUNS times.
#
#   bench/web_figures.sh [site dir] [runs]
#
# Defaults: build-web/site (sh scripts/web.sh builds it) and 5 runs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$root/build-web/site}
runs=${2:-5}
[ -f "$site/index.html" ] || { echo "web_figures: no site at $site" >&2; exit 2; }
site=$(cd "$site" && pwd)
. "$root/bench/serve_site.sh"
node_modules
serve_site "$site" web_figures
node "$root/bench/web_figures.mjs" "http://127.0.0.1:$port/" "$site" "$runs"
