#!/bin/sh
# The game heard through a real screen reader: Orca speaking through
# speech-dispatcher into a transcript, the game in its window and the site
# in Chromium on a desktop session of each scenario's own (scenarios.py,
# session.py). TAP on standard output, its last lines the counts.
#
#   sh tests/screen_reader/run.sh [--print] [--bin DIR] [--site DIR] [NAME ...]
#
# --print shows every scenario's transcript with its times, as a player
# would hear it; NAMEs choose scenarios by a part of their names
# ("window", "page"). Defaults: build-test/bin and build-web/site of the
# repository. A scenario whose programs are missing is skipped, saying
# which; the Debian packages are scripts/setup-debian.sh --test's.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# Debian's own Python, whose modules Orca's are (python3-speechd, gi).
python=/usr/bin/python3
[ -x "$python" ] || { echo "tests/screen_reader: $python is missing (Debian package python3)" >&2; exit 2; }
exec "$python" -B "$here/scenarios.py" --bin "$root/build-test/bin" --site "$root/build-web/site" \
  --data "$root/data" "$@"
