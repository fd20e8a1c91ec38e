#!/bin/sh
# Removes a prefix install (cmake --install build --prefix ...): the files
# that its manifest lists (build/install_manifest.txt unless given), then
# the folders that this leaves empty below the prefix, except those that
# Debian makes in /usr/local for everyone: games, lib, share, share/man.
set -eu
manifest=${1:-build/install_manifest.txt}
[ -f "$manifest" ] || { echo "uninstall: no $manifest (install with cmake --install first)" >&2; exit 2; }
# The command's link is games/kravit right below the prefix.
prefix=$(sed -n 's|/games/kravit$||p' "$manifest" | head -n 1)
case "$prefix" in
  /*) ;;
  *) echo "uninstall: $manifest names no games/kravit, so no prefix to remove from" >&2; exit 2 ;;
esac
# The manifest's last line has no newline.
while IFS= read -r file || [ -n "$file" ]; do
  case "$file" in "$prefix"/*) ;; *) echo "uninstall: $file is outside $prefix; left alone" >&2; continue ;; esac
  rm -f -- "$file"
  dir=${file%/*}
  while :; do
    case "${dir#"$prefix"}" in "" | /games | /lib | /share | /share/man) break ;; esac
    rmdir -- "$dir" 2>/dev/null || break
    dir=${dir%/*}
  done
done < "$manifest"
echo "uninstall: removed what $manifest lists from $prefix"
