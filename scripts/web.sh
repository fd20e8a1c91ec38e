#!/bin/sh
# Builds the site: one module with the three programs, the shipped city
# files and the page, in build-web/site/, which any static web server
# serves as it is (python3 -m http.server -d build-web/site).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh --web
# Debian's emscripten finds its acorn module only there.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"$(nproc)"
echo "site: $(pwd)/build-web/site"
