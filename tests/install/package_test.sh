#!/bin/bash
# Builds the Debian package with cpack and checks its name, its control
# fields, its dependencies (the C library and the C++ run-time only) and its
# contents: the program, the compressed manual page, the copyright file and
# the compressed changelog, owned by root. A sanitizer build links its
# sanitizer's run-time as well, so its package may depend on that too.
# Skipped (77) when a tool it needs is missing.
# Usage: package_test.sh BUILD_DIR VERSION [SANITIZE]
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/needs_tools.sh"
needs_tools cpack dpkg-deb dpkg-shlibdeps file
build=$1
version=$2
sanitize=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi

arch=$(dpkg --print-architecture)
deb=$work/out/kelpod3_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == kelpod3 ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Description) ]] || fail "no Description"

depends=$(field Depends)
packages=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | sort -u | tr '\n' ' ')
[[ " $packages" == *" libc6 "* ]] || fail "Depends lacks libc6: '$depends'"
# The run-time packages that a sanitizer build of GCC links (Clang links its
# own statically).
allowed="the C library and the C++ run-time"
case $sanitize in
  address) sanitizer_runtime='^lib(asan|ubsan)[0-9]+$' ;;
  thread) sanitizer_runtime='^libtsan[0-9]+$' ;;
  *) sanitizer_runtime='^$' ;;
esac
[[ -z $sanitize ]] || allowed="the C library, the C++ run-time and the run-time of the $sanitize sanitizer"
for package in $packages; do
  case $package in
    libc6 | libstdc++6 | libgcc-s1) ;;
    *)
      [[ $package =~ $sanitizer_runtime ]] ||
        fail "Depends names $package, beyond $allowed: $depends"
      ;;
  esac
done

contents=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$contents")
expected=$'-rwxr-xr-x root/root ./usr/bin/kelpod3\n-rw-r--r-- root/root ./usr/share/doc/kelpod3/changelog.gz\n-rw-r--r-- root/root ./usr/share/doc/kelpod3/copyright\n-rw-r--r-- root/root ./usr/share/man/man1/kelpod3.1.gz'
[[ $files == "$expected" ]] || fail "the package holds other files than the expected four:"$'\n'"$contents"

dpkg-deb --extract "$deb" "$work/root"
gzip -dc "$work/root/usr/share/man/man1/kelpod3.1.gz" | cmp -s - "$build/doc/kelpod3.1" ||
  fail "the packaged manual page is not the built one"
# The packaged (stripped) program still runs: without KELPOD3.CFG it reports
# error 53 and ends with that status.
mkdir "$work/empty"
status=0
(cd "$work/empty" && "$work/root/usr/bin/kelpod3" </dev/null >"$work/run.out" 2>&1) || status=$?
[[ $status == 53 ]] || fail "the packaged program ended with status $status, not 53: $(cat "$work/run.out")"
grep -q 'File not found in line 0 of module KELPOD3' "$work/run.out" ||
  fail "the packaged program printed no report for the missing KELPOD3.CFG"

echo "package $(basename "$deb"): Depends: $depends"
