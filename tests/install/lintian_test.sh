#!/bin/bash
# Builds the Debian package with cpack and checks it with lintian: no error.
# The warnings and notes it gives are printed, so that they are seen.
# Skipped (77) when a tool it needs is missing.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/needs_tools.sh"
needs_tools cpack dpkg-shlibdeps file lintian
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
deb=$(echo "$work"/out/*.deb)
# lintian ends non-zero for an error only; its other tags are listed. Its
# temporary files go to the scratch folder, which goes at the end.
status=0
TMPDIR=$work lintian --display-info "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
if [[ $status != 0 ]] || grep -q '^E: ' "$work/lintian.log"; then
  echo "FAIL: lintian reports errors (status $status)" >&2
  exit 1
fi
echo "lintian: no error in $(basename "$deb")"
