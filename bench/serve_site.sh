# Shared by the browser benchmarks (sourced): the test's node modules, and
# the site served on a free loopback port as the tests serve it.

# Installs tests/web's node modules unless they are there already: npm ci
# deletes them first, which would break a browser test running meanwhile.
node_modules() {
  (cd "$root/tests/web" && { npm ls --all >/dev/null 2>&1 ||
    npm ci --no-audit --no-fund --loglevel=error >/dev/null; })
}

# Serves directory $1 with Python's own server; sets $port. The server
# ends with the script. $2 names the benchmark in messages.
serve_site() {
  log=$(mktemp)
  python3 -u -m http.server -d "$1" 0 --bind 127.0.0.1 >"$log" 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null || true; rm -f "$log"' EXIT
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "$2: the server said no port: $(cat "$log")" >&2; exit 1; }
}
