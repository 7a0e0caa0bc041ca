#!/bin/bash
# CI runs what the README and CONTRIBUTING tell a user and a contributor to
# run: every one-line build-and-test command they print (a "cmake -S" line
# that goes on with "&&": the example command, the test command, the Clang
# and sanitizer lines) and the format check stand in .ci/run exactly as
# printed, the build lines followed by "|| exit 1".
# Usage: ci_commands_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
ci=$source_dir/.ci/run
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

readme_lines=0
for doc in README.md CONTRIBUTING.md; do
  while IFS= read -r line; do
    command=${line#"${line%%[! ]*}"}
    [[ $doc != README.md ]] || readme_lines=$((readme_lines + 1))
    if [[ $command == cmake* ]]; then
      grep -qxF -- "$command || exit 1" "$ci" || fail ".ci/run does not run this line of $doc as printed: $command"
    else
      grep -qxF -- "$command" "$ci" || fail ".ci/run does not run this line of $doc as printed: $command"
    fi
  done < <(grep -E '^ {4,}(cmake -S \. -B [^ ]+ .*&& |git ls-files .*clang-format)' "$source_dir/$doc")
done
# The README's set-up: the example command and the test command.
((readme_lines == 2)) || fail "the README prints $readme_lines one-line set-up commands, not the example command and the test command"
((failed == 0)) && echo "CI runs the documented commands as printed"
exit "$failed"
