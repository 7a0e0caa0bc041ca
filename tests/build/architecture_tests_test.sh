#!/usr/bin/env bash
# Every test that ARCHITECTURE.md names as showing one of its claims is a test
# of the build: each name in backticks inside a "(test: ...)" or
# "(tests: ...)" group, written as ctest lists it (`Suite.Case`,
# `terminal.some_case`; a `*` stands for any run of characters; a typed or
# parameterised gtest case matches by its name before the type), must match
# at least one test that `ctest -N` lists. A claim whose test was renamed or
# removed fails here instead of going on naming nothing.
# Usage: architecture_tests_test.sh ARCHITECTURE.md BUILD_DIR
set -euo pipefail
doc=$1
build=$2

listed=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/<.*//')
[[ -n $listed ]] || { echo "FAIL: ctest lists no tests in $build"; exit 1; }

# The cited names, one a line: every `...` inside a (test: ...) group, which
# may run over several lines of the page.
cited=$(tr '\n' ' ' <"$doc" | grep -oE '\(tests?: [^)]*\)' | grep -oE '`[^`]+`' | tr -d '`' |
  sort -u)
[[ -n $cited ]] || { echo "FAIL: $doc names no tests"; exit 1; }

missing=0
count=0
while IFS= read -r name; do
  count=$((count + 1))
  pattern=$(printf '%s' "$name" | sed 's/[.[\^$+?(){}|/]/\\&/g; s/\*/.*/g')
  if ! grep -qxE "$pattern" <<<"$listed"; then
    echo "FAIL: $doc names \`$name\`, which is no test of the build"
    missing=$((missing + 1))
  fi
done <<<"$cited"
((missing == 0)) || exit 1
echo "every one of the $count tests that $doc names is a test of the build"
