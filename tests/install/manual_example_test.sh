#!/bin/bash
# Runs the example of the manual page as a reader would: writes its files with
# CR LF line ends, runs its commands with the program on the PATH, and checks
# that the program leaves exactly the result files that the page shows.
# Skipped (77) when a tool it needs is missing.
# Usage: manual_example_test.sh PAGE BINARY
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/needs_tools.sh"
needs_tools perl
page=$1
binary=$2
blocks=$(dirname "$0")/manual_blocks.pl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
with_crlf() { sed 's/$/\r/'; }

mkdir "$work/bin" "$work/home"
ln -s "$(realpath "$binary")" "$work/bin/kelpod3"

for name in $(perl "$blocks" "$page" names file); do
  perl "$blocks" "$page" file "$name" | with_crlf >"$work/home/$name"
done

commands=$(perl "$blocks" "$page" run)
if grep -nv '^\$ ' <<<"$commands"; then fail "an example run line does not begin with '\$ '"; fi
status=0
(cd "$work/home" && PATH="$work/bin:$PATH" bash -eu -c "$(sed 's/^\$ //' <<<"$commands")") \
  </dev/null >"$work/screen.out" 2>&1 || status=$?
if [[ $status != 0 ]]; then
  cat -v "$work/screen.out" >&2
  fail "the example's commands ended with exit status $status"
fi

checked=0
for name in $(perl "$blocks" "$page" names result); do
  perl "$blocks" "$page" result "$name" | with_crlf >"$work/expected"
  [[ -f $work/home/$name ]] || fail "the example run wrote no $name"
  if ! cmp -s "$work/expected" "$work/home/$name"; then
    diff <(cat -A "$work/expected") <(cat -A "$work/home/$name") >&2 || true
    fail "$name differs from the manual page (< page, > program)"
  fi
  checked=$((checked + 1))
done
[[ $checked -gt 0 ]] || fail "the manual page shows no result file"
echo "the program writes the $checked result files of the manual's example"
