#!/bin/bash
# Renders the built manual page with groff and with man and fails on any
# warning, on a placeholder that the build left unfilled, and on a missing
# section.
# Skipped (77) when a tool it needs is missing.
# Usage: manual_renders_test.sh PAGE
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/needs_tools.sh"
needs_tools groff man
page=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[[ -z $warnings ]] || fail "groff warns:"$'\n'"$warnings"

rendered=$(mktemp)
trap 'rm -f "$rendered"' EXIT
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$rendered") ||
  fail "man failed: $warnings"
[[ -z $warnings ]] || fail "man warns:"$'\n'"$warnings"

if grep -n '@[A-Z_]*@' "$rendered"; then fail "the build left placeholders in the page"; fi
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT 'EXIT STATUS' KEYS DIAGNOSTICS \
  EXAMPLES NOTES; do
  grep -qx "$section" "$rendered" || fail "the page has no section $section"
done
echo "the manual page renders without warnings"
