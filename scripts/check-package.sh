#!/bin/sh
# Builds the Debian package (scripts/package.sh, in build-pkg/), or takes
# the one given, and checks it as Debian and a player would meet it: it
# depends on the libraries the programs link and recommends what they use
# when it is there; lintian finds nothing to warn about, hardening
# included; unpacked into a scratch root, the command answers --version,
# the manual page renders cleanly, the Debian changelog and lintian's
# overrides are there (which a prefix install leaves out), the icons, the
# metainfo and the desktop entry are valid, and the installed kravit
# started from another directory with an empty home adds a city that a
# second start finds.
set -eu
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  deb=$(realpath "$1")
else
  sh scripts/package.sh build-pkg >/dev/null
  deb=$(ls "$PWD"/build-pkg/kravit_*.deb)
fi

failed=0
fail() { echo "package check: $*"; failed=1; }

echo "package: $deb; depends: $(dpkg-deb -f "$deb" Depends); recommends: $(dpkg-deb -f "$deb" Recommends)"
sh packaging/check-relations.sh "$deb" || failed=1
# The relations as the documents give them, word for word.
sh packaging/tests/documented_relations.sh "$deb" docs/packaging.md || failed=1

# No error or warning, and at the informational level no hardening missing.
lint=$(lintian -I "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$lint" ] || printf '%s\n' "$lint"
if printf '%s\n' "$lint" | grep -q '^[EW]: '; then fail "lintian reports errors or warnings"; fi
if printf '%s\n' "$lint" | grep -q ' hardening-'; then fail "lintian finds hardening missing"; fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
mkdir -p "$scratch/home" "$scratch/elsewhere"
# As a player starts it: from another directory, with a home of its own and
# no display, so that nothing opens a window.
player() {
  (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$scratch/home" "$@")
}

status=0
version=$(player timeout 60 "$root/usr/games/kravit" --version 2>&1) || status=$?
case "$status:$version" in
  "0:kravit "*) echo "version: $version" ;;
  *) fail "/usr/games/kravit --version gave status $status and \"$version\"" ;;
esac

man=$root/usr/share/man/man6/kravit.6.gz
if ! gzip -t "$man" 2>/dev/null; then
  fail "no gzipped manual page at /usr/share/man/man6/kravit.6.gz"
else
  troff=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
  [ -z "$troff" ] || fail "the manual page renders with warnings: $troff"
fi

# The files only a package has, which a prefix install leaves out: the
# Debian changelog, and lintian's overrides unless the changelog closes
# the ITP bug.
changelog=$root/usr/share/doc/kravit/changelog.Debian.gz
overrides=$root/usr/share/lintian/overrides/kravit
if ! gzip -t "$changelog" 2>/dev/null; then
  fail "no gzipped changelog at /usr/share/doc/kravit/changelog.Debian.gz"
elif gzip -dc "$changelog" | grep -q '(Closes: #'; then
  [ ! -e "$overrides" ] || fail "lintian overrides in a package whose changelog closes its ITP bug"
else
  [ -f "$overrides" ] || fail "no lintian overrides at /usr/share/lintian/overrides/kravit"
fi
[ -f "$root/usr/share/doc/kravit/copyright" ] || fail "no copyright at /usr/share/doc/kravit/copyright"

for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/kravit.png
  case "$(file -b "$icon")" in
    "PNG image data, $size x $size,"*) ;;
    *) fail "no $size-pixel PNG icon at ${icon#"$root"}" ;;
  esac
done

metainfo=$root/usr/share/metainfo/io.github.kravit.kravit.metainfo.xml
if ! appstream=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
  printf '%s\n' "$appstream" | grep -q '^[EWI]: '; then
  fail "the metainfo does not validate: $appstream"
fi
desktop=$(desktop-file-validate "$root/usr/share/applications/kravit.desktop" 2>&1) ||
  fail "the desktop entry does not validate"
[ -z "$desktop" ] || fail "the desktop entry: $desktop"

# The player's first start copies the city files and adds a city; the
# second start finds it listed.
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
play() { player KRAVIT_HOST=headless KRAVIT_SCRIPT="$scratch/add.txt" "$root/usr/games/kravit"; }
play
file="$scratch/home/.local/share/kravit/аp.dat"
count() { LC_ALL=C grep -c -F "$(printf 'абвгдейкино' | iconv -f UTF-8 -t CP866)" "$file" || true; }
[ "$(count)" = 1 ] || fail "the added city is not in the player's file"
play  # the second time the city is listed already: nothing is added
[ "$(count)" = 1 ] || fail "the player's file lost or doubled the city"
[ "$(ls "$scratch/home/.local/share/kravit" | wc -l)" = 31 ] || fail "city files missing"

[ "$failed" = 0 ] || exit 1
echo "package check: passed"
