#!/bin/bash
# Installs the build into a staging directory and checks that exactly the
# program, its compressed manual page, the copyright file and the compressed
# changelog land there, and that the installed program converts the example
# tree just as the built one does.
# Skipped (77) when a tool it needs is missing.
# Usage: install_test.sh BUILD_DIR BUILT_BINARY RUN_EXAMPLE_SCRIPT
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/needs_tools.sh"
needs_tools gzip
build=$1
built_binary=$2
run_example=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

root=$work/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

installed=$(cd "$root" && find . ! -type d | sort)
expected=$'./usr/bin/kelpod3\n./usr/share/doc/kelpod3/changelog.gz\n./usr/share/doc/kelpod3/copyright\n./usr/share/man/man1/kelpod3.1.gz'
[[ $installed == "$expected" ]] || fail "installed files differ from the expected four:"$'\n'"$installed"
[[ -f $root/usr/bin/kelpod3 && -x $root/usr/bin/kelpod3 ]] || fail "bin/kelpod3 is not an executable file"
gzip -dc "$root/usr/share/man/man1/kelpod3.1.gz" >"$work/kelpod3.1" || fail "the manual page is not gzip data"
cmp -s "$work/kelpod3.1" "$build/doc/kelpod3.1" || fail "the installed manual page is not the built one"
grep -qx 'License: Expat' "$root/usr/share/doc/kelpod3/copyright" || fail "the copyright file names no licence"
grep -q 'Permission is hereby granted' "$root/usr/share/doc/kelpod3/copyright" ||
  fail "the copyright file lacks the licence's text"
gzip -dc "$root/usr/share/doc/kelpod3/changelog.gz" | head -n 1 | grep -q '^kelpod3 (' ||
  fail "the changelog is not a gzip'ed changelog of kelpod3"
echo "installed: bin/kelpod3, share/man/man1/kelpod3.1.gz, share/doc/kelpod3/{copyright,changelog.gz}"

if [[ ! -f $run_example ]]; then
  echo "SKIPPED: $run_example does not exist yet, so the installed program was not run"
  exit 77
fi

# Both runs use the same output directory, so that nothing in their output
# can differ by the directory's name.
run_in_example() {
  local label=$1 binary=$2 status=0
  sh "$run_example" "$binary" "$work/run" </dev/null >"$work/$label.out" 2>&1 || status=$?
  if [[ $status != 0 ]]; then
    cat "$work/$label.out" >&2
    fail "the $label program ended the example with exit status $status"
  fi
  find "$work/run" -name KELPOD3.LOG | grep -q . || fail "the $label program wrote no KELPOD3.LOG"
  mv "$work/run" "$work/$label"
}
run_in_example built "$built_binary"
run_in_example installed "$root/usr/bin/kelpod3"

diff -r "$work/built" "$work/installed" >&2 || fail "the installed program wrote other files than the built one"
diff "$work/built.out" "$work/installed.out" >&2 || fail "the installed program printed other output than the built one"
echo "the installed program converts the example as the built one does"
