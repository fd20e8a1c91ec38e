#!/bin/sh
# The browser tests of the web site: the scripted page against the native
# headless host, pixel for pixel, and the live page played in real time.
#
#   tests/web/run.sh [site dir] [native bin dir]
#
# Defaults: build-web/site and build-test/bin of the repository. Needs
# Debian's chromium and Node; installs the test's node modules (npm ci).
# Each test file serves the site itself on a free loopback port; the files
# run one after another, so that the real-time one has the machine to itself.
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
command -v chromium >/dev/null || [ -n "${KRAVIT_CHROMIUM:-}" ] || fail "chromium is missing (Debian package chromium)"

cd "$here"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
KRAVIT_WEB_SITE=$site KRAVIT_NATIVE_BIN=$bin exec node --test --test-concurrency=1 --test-reporter=tap \
  png.test.mjs pixel_identity.test.mjs real_time.test.mjs
