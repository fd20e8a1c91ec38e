#!/bin/sh
# Builds the site: one module with the three programs, the shipped city
# files and the page, in build-web/site/, which any static web server
# serves as it is (python3 -m http.server -d build-web/site).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh --web
# The preset `web`: emscripten's toolchain, and NODE_PATH set to where
# Debian's emscripten finds its acorn module.
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
echo "site: $(pwd)/build-web/site"
