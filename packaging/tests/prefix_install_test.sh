#!/bin/sh
# An install into a scratch prefix lists all it puts there, the command's
# link too, and the uninstall removes all of it, leaving only the folders
# that every prefix has (as Debian's /usr/local has them already). The
# install is of the default component by name, so that its manifest is
# install_manifest_Unspecified.txt (as cpack's is) and the build's own
# install_manifest.txt stays that of the player's install.
set -eu
cmake=$1
build=$2
uninstall=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
mkdir "$prefix"
"$cmake" --install "$build" --component Unspecified --prefix "$prefix" >/dev/null
cp "$build/install_manifest_Unspecified.txt" "$scratch/manifest"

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
sh "$uninstall" "$scratch/manifest" >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 ! -path ./games ! -path ./lib ! -path ./share ! -path ./share/man)
[ -z "$left" ] || { echo "FAIL: the uninstall left behind:"; printf '%s\n' "$left"; failed=1; }
exit "$failed"
