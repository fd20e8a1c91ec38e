#!/bin/sh
# The format check against a small tree: a file as clang-format writes it
# passes, one it would change is named and fails the check.
#   sh sees_fault_test.sh CLANG_FORMAT CHECK STYLE_FILE
set -u
clang_format=$1 check=$2 style=$3
dir=$(mktemp -d) || exit 2
trap 'rm -rf "$dir"' EXIT
cp "$style" "$dir/.clang-format"
mkdir "$dir/src"
printf 'int add(int a, int b) { return a + b; }\n' > "$dir/src/good.cpp"
sh "$check" "$clang_format" "$dir" src >"$dir/out" 2>&1 || { echo "a formatted file failed:"; cat "$dir/out"; exit 1; }
printf 'int  add(int a,int b){return a+b;}\n' > "$dir/src/bad.h"
if sh "$check" "$clang_format" "$dir" src >"$dir/out" 2>&1; then
  echo "a misformatted file passed:"; cat "$dir/out"; exit 1
fi
grep -q "src/bad.h" "$dir/out" || { echo "the misformatted file is not named:"; cat "$dir/out"; exit 1; }
if grep -q "good.cpp" "$dir/out"; then echo "a formatted file was named:"; cat "$dir/out"; exit 1; fi
echo "the check names the misformatted file only"
