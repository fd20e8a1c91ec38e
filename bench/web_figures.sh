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
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

log=$(mktemp)
python3 -u -m http.server -d "$site" 0 --bind 127.0.0.1 >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$log"' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "web_figures: the server said no port: $(cat "$log")" >&2; exit 1; }
node "$root/bench/web_figures.mjs" "http://127.0.0.1:$port/" "$site" "$runs"
