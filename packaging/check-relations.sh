#!/bin/sh
# What a Debian package of the game declares: Depends names the run-time
# libraries the programs link and no development package, Recommends what
# recommends.txt lists. Prints each fault found and ends with status 1 if
# there is one.
set -eu
deb=$1
recommended=$(grep -v '^#' "$(dirname "$0")/recommends.txt")
linked="libsdl2-2.0-0 libpng16-16 libasound2 libdbus-1-3"

failed=0
fail() { echo "package check: $*"; failed=1; }
dpkg-deb -I "$deb" >/dev/null || { fail "$deb is not a Debian package"; exit 1; }
field() { value=$(dpkg-deb -f "$deb" "$1"); echo "${value:-none}"; }
# The package names of a relation field, one a line: every alternative,
# without its version or architecture.
names() { dpkg-deb -f "$deb" "$1" | tr ',|' '\n\n' | sed 's/^[[:space:]]*//; s/[[:space:](:].*//'; }

depends=$(names Depends)
for package in $linked; do
  printf '%s\n' "$depends" | grep -qxF "$package" ||
    fail "Depends lacks $package (Depends: $(field Depends))"
done
if printf '%s\n' "$depends" | grep -qF -- -dev; then
  fail "Depends names a development package: $(field Depends)"
fi
recommends=$(names Recommends)
for package in $recommended; do
  printf '%s\n' "$recommends" | grep -qxF "$package" ||
    fail "Recommends lacks $package (Recommends: $(field Recommends))"
done
exit "$failed"
