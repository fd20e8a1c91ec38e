#!/bin/sh
# Builds the Debian package and checks it as a player would meet it:
# unpacked into a scratch root, the installed kravit started from another
# directory with an empty home adds a city, and a second start finds it.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
rm -rf build-pkg
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DKRAVIT_TESTS=OFF -DKRAVIT_BENCHMARKS=OFF >/dev/null
cmake --build build-pkg -j"$(nproc)"
(cd build-pkg && cpack >/dev/null)
deb=$(ls build-pkg/kravit_*.deb)

# Run-time libraries only.
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *-dev*) echo "package depends on a development package: $depends"; exit 1 ;; esac
echo "package: $deb; depends: $depends"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
mkdir -p "$scratch/home" "$scratch/elsewhere"
cat > "$scratch/add.txt" <<'SCRIPT'
key Space
wait 481
key Down
key Down
key Enter
type абвгдейкино
key Enter
type н
key Enter
key Up
key Enter
wait 100
SCRIPT
play() {
  (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home" KRAVIT_HOST=headless \
    KRAVIT_SCRIPT="$scratch/add.txt" "$scratch/root/usr/bin/kravit")
}
play
file="$scratch/home/.local/share/kravit/аp.dat"
count() { LC_ALL=C grep -c -F "$(printf 'абвгдейкино' | iconv -f UTF-8 -t CP866)" "$file" || true; }
[ "$(count)" = 1 ] || { echo "the added city is not in the player's file"; exit 1; }
play  # the second time the city is listed already: nothing is added
[ "$(count)" = 1 ] || { echo "the player's file lost or doubled the city"; exit 1; }
[ "$(ls "$scratch/home/.local/share/kravit" | wc -l)" = 31 ] || { echo "city files missing"; exit 1; }
echo "package check: passed"
