# Sourced by the install tests: `needs_tools TOOL...` ends the test as skipped
# (status 77, with the reason on a "SKIPPED:" line) when a tool is missing.
needs_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "SKIPPED: needs ${missing[*]} (Debian: groff-base, man-db, dpkg-dev, file, lintian)"
    exit 77
  fi
}
