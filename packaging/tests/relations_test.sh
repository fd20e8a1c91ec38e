#!/bin/sh
# The relations check against packages that differ only in their Depends
# and Recommends: each case's expected status and, for a failure, a line
# the check must print.
set -eu
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

libs="libasound2 (>= 1.0.16), libc6 (>= 2.34), libdbus-1-3 (>= 1.9.14), libpng16-16 (>= 1.6.2-1), libsdl2-2.0-0 (>= 2.0.12), libstdc++6 (>= 11)"
shipped_recommends="xdg-user-dirs, speech-dispatcher"
# name; Depends; Recommends; status; a line of the check's output
cases="
shipped;$libs;$shipped_recommends;0;
alternatives and versions;libsdl2-2.0-0 (>= 2.0.12) | libfoo, libpng16-16, libasound2, libdbus-1-3;bar, xdg-user-dirs, speech-dispatcher (>= 0.11);0;
no dependencies at all (no dpkg-shlibdeps);;;1;Depends lacks libsdl2-2.0-0 (Depends: none)
no libpng;libasound2, libdbus-1-3, libsdl2-2.0-0;$shipped_recommends;1;Depends lacks libpng16-16 (Depends: libasound2, libdbus-1-3, libsdl2-2.0-0)
no D-Bus;libasound2, libpng16-16, libsdl2-2.0-0;$shipped_recommends;1;Depends lacks libdbus-1-3 (Depends: libasound2, libpng16-16, libsdl2-2.0-0)
a longer name is another package;libasound2, libdbus-1-3, libpng16-16x, libsdl2-2.0-0;$shipped_recommends;1;Depends lacks libpng16-16 (Depends: libasound2, libdbus-1-3, libpng16-16x, libsdl2-2.0-0)
a development package;libasound2, libdbus-1-3, libpng16-16, libsdl2-2.0-0, libsdl2-dev;$shipped_recommends;1;Depends names a development package: libasound2, libdbus-1-3, libpng16-16, libsdl2-2.0-0, libsdl2-dev
no Recommends;$libs;;1;Recommends lacks xdg-user-dirs (Recommends: none)
no speech;$libs;xdg-user-dirs;1;Recommends lacks speech-dispatcher (Recommends: xdg-user-dirs)
speech's library only;$libs;xdg-user-dirs, libspeechd2;1;Recommends lacks speech-dispatcher (Recommends: xdg-user-dirs, libspeechd2)"

failed=0
n=0
printf '%s\n' "$cases" | {
  while IFS=';' read -r name depends recommends status line; do
    [ -n "$name" ] || continue
    n=$((n + 1))
    root=$scratch/$n
    mkdir -p "$root/DEBIAN"
    {
      echo "Package: kravit"
      echo "Version: 0.1.0-1"
      echo "Architecture: all"
      echo "Maintainer: KRAVIT developers <kravit@example.org>"
      [ -z "$depends" ] || echo "Depends: $depends"
      [ -z "$recommends" ] || echo "Recommends: $recommends"
      echo "Description: made up for the relations check"
      echo " Only its control fields matter."
    } > "$root/DEBIAN/control"
    dpkg-deb --build --root-owner-group -Znone "$root" "$root.deb" >/dev/null
    got=0
    out=$(sh "$check" "$root.deb") || got=$?
    if [ "$got" != "$status" ]; then
      echo "FAIL $name: status $got, expected $status; output: $out"
      failed=1
    elif [ -n "$line" ] && ! printf '%s\n' "$out" | grep -qxF "package check: $line"; then
      echo "FAIL $name: no line \"package check: $line\" in: $out"
      failed=1
    fi
  done
  exit "$failed"
}
