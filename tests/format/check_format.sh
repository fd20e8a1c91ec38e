#!/bin/sh
# Fails naming every C++ source below the given folders that clang-format
# (by the nearest .clang-format) would change.
#   sh check_format.sh CLANG_FORMAT ROOT [FOLDER ...]
set -u
clang_format=$1 root=$2
shift 2
cd "$root" || exit 2
[ $# -gt 0 ] || set -- .
files=$(find "$@" -type d \( -name node_modules -o -name 'build*' -o -name '.git' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
[ -n "$files" ] || { echo "check_format: no C++ sources below $*" >&2; exit 2; }
bad=""
for file in $files; do
  "$clang_format" --dry-run --Werror "$file" >/dev/null 2>&1 || bad="$bad $file"
done
if [ -n "$bad" ]; then
  echo "These differ from .clang-format (clang-format -i FILE mends them):"
  for file in $bad; do echo "  $file"; done
  exit 1
fi
echo "$(echo "$files" | wc -l) sources follow .clang-format"
