#!/bin/sh
# Builds the Debian package in a build directory of its own (build-pkg, or
# the one given, then any CMake options for the package such as
# -DKRAVIT_MAINTAINER=...), configured afresh for a Release build without
# the tests, so that a prefix install's build/ stays as it is. The package
# is the directory's only kravit_*.deb; its path is the last line printed.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-pkg}
[ $# -eq 0 ] || shift
mkdir -p "$dir"
rm -f "$dir/CMakeCache.txt" "$dir"/kravit_*.deb
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKRAVIT_TESTS=OFF -DKRAVIT_BENCHMARKS=OFF "$@" >/dev/null
# In a pool of make's (scripts/test.sh builds its trees side by side) the
# pool's job server says how many compile jobs run.
case ${MAKEFLAGS:-} in
  *jobserver*) cmake --build "$dir" ;;
  *) cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ;;
esac
(cd "$dir" && cpack >/dev/null && ls "$PWD"/kravit_*.deb)
