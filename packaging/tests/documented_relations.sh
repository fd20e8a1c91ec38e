#!/bin/sh
# The package's relations as docs/packaging.md gives them (the two lines of
# its ```text block that begin "Depends:" and "Recommends:") against what
# the package itself says (dpkg-deb -f). Prints both texts when they differ
# and ends with status 1.
set -eu
deb=$1
doc=$2
documented=$(awk '/^```text$/ { block = 1; next } /^```/ { block = 0 }
  block && /^(Depends|Recommends): / { print }' "$doc")
packaged=$(dpkg-deb -f "$deb" Depends Recommends)
if [ "$documented" != "$packaged" ]; then
  echo "package check: the relations in $doc differ from the package's."
  echo "  $doc says:"
  printf '%s\n' "${documented:-(no Depends or Recommends line)}" | sed 's/^/    /'
  echo "  dpkg-deb -f $(basename "$deb") Depends Recommends says:"
  printf '%s\n' "$packaged" | sed 's/^/    /'
  exit 1
fi
