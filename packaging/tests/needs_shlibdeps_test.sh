#!/bin/sh
# cpack on a PATH that has the Debian tools it runs but not dpkg-shlibdeps:
# it must end with an error that says what to install, before it installs
# or writes anything.
set -eu
cpack=$1
config=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for tool in dpkg dpkg-deb file sh; do ln -s "$(command -v "$tool")" "$scratch/bin/"; done

status=0
out=$(cd "$scratch" && PATH=$scratch/bin "$cpack" --config "$config" -B "$scratch/out" 2>&1) || status=$?
failed=0
[ "$status" != 0 ] || { echo "FAIL: cpack ended with status 0"; failed=1; }
printf '%s\n' "$out" | tr -s ' \n' '  ' | grep -qF "need dpkg-shlibdeps, which is not on PATH: install dpkg-dev" ||
  { echo "FAIL: no line naming dpkg-shlibdeps and dpkg-dev"; failed=1; }
[ ! -e "$scratch/out" ] || { echo "FAIL: cpack went on and wrote $scratch/out"; failed=1; }
[ "$failed" = 0 ] || printf 'cpack said:\n%s\n' "$out"
exit "$failed"
