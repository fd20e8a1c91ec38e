#!/bin/sh
# The install a player does into a prefix (cmake --install, every component
# a plain install takes) lists all it puts there, the command's link too,
# and none of the Debian package's own files (its changelog, lintian's
# overrides), while the copyright file with the licences is there; the
# uninstall removes all of it, leaving only the folders that every prefix
# has (as Debian's /usr/local has them already). The build's own
# install_manifest.txt, which this install overwrites, is put back after it.
set -eu
cmake=$1
build=$2
uninstall=$3
scratch=$(mktemp -d)
manifest=$build/install_manifest.txt
kept=
if [ -f "$manifest" ]; then
  kept=$scratch/kept_manifest
  cp "$manifest" "$kept"
fi
restore() {
  if [ -n "$kept" ]; then cp "$kept" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT
prefix=$scratch/prefix
mkdir "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
cp "$manifest" "$scratch/manifest"

failed=0
listed=$(sort "$scratch/manifest")
present=$(find "$prefix" ! -type d | sort)
if [ "$listed" != "$present" ]; then
  echo "FAIL: the manifest and the prefix differ:"
  printf '%s\n' "$listed" > "$scratch/listed"
  printf '%s\n' "$present" > "$scratch/present"
  diff "$scratch/listed" "$scratch/present" || true
  failed=1
fi
[ -L "$prefix/games/kravit" ] || { echo "FAIL: no link games/kravit"; failed=1; }
[ -f "$prefix/share/doc/kravit/copyright" ] || { echo "FAIL: no share/doc/kravit/copyright"; failed=1; }
for debian_only in share/doc/kravit/changelog.Debian.gz share/lintian; do
  [ ! -e "$prefix/$debian_only" ] || { echo "FAIL: the prefix install has $debian_only"; failed=1; }
done
sh "$uninstall" "$scratch/manifest" >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 ! -path ./games ! -path ./lib ! -path ./share ! -path ./share/man)
[ -z "$left" ] || { echo "FAIL: the uninstall left behind:"; printf '%s\n' "$left"; failed=1; }
exit "$failed"
