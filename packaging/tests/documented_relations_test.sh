#!/bin/sh
# The documented-relations check against a made-up package and documents
# that say the same, something else, or nothing: each case's expected
# status and a line the check must print.
set -eu
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root/DEBIAN"
cat > "$root/DEBIAN/control" <<'CONTROL'
Package: kravit
Version: 0.1.0-1
Architecture: all
Maintainer: KRAVIT developers <kravit@example.org>
Depends: libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.18)
Recommends: xdg-user-dirs, speech-dispatcher
Description: made up for the documented-relations check
 Only its control fields matter.
CONTROL
dpkg-deb --build --root-owner-group -Znone "$root" "$scratch/kravit.deb" >/dev/null

fence='```'
# name; the block's Depends line; its Recommends line; status; a line of the output
cases="
the same;Depends: libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.18);Recommends: xdg-user-dirs, speech-dispatcher;0;
a version behind;Depends: libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.12);Recommends: xdg-user-dirs, speech-dispatcher;1;    Depends: libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.12)
a recommendation missing;Depends: libc6 (>= 2.34), libsdl2-2.0-0 (>= 2.0.18);Recommends: xdg-user-dirs;1;    Recommends: xdg-user-dirs, speech-dispatcher
no block at all;;;1;    (no Depends or Recommends line)"

failed=0
n=0
printf '%s\n' "$cases" | {
  while IFS=';' read -r name depends recommends status line; do
    [ -n "$name" ] || continue
    n=$((n + 1))
    doc=$scratch/$n.md
    {
      echo "# Packaging"
      echo "Relations as prose: Depends: something else."
      if [ -n "$depends" ]; then
        echo "${fence}text"
        echo "$depends"
        echo "$recommends"
        echo "$fence"
      fi
    } > "$doc"
    got=0
    out=$(sh "$check" "$scratch/kravit.deb" "$doc") || got=$?
    if [ "$got" != "$status" ]; then
      echo "FAIL $name: status $got, expected $status; output: $out"
      failed=1
    elif [ -n "$line" ] && ! printf '%s\n' "$out" | grep -qxF "$line"; then
      echo "FAIL $name: no line \"$line\" in: $out"
      failed=1
    fi
  done
  exit "$failed"
}
