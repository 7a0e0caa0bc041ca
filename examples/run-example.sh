#!/bin/sh
# Runs a kelpod3 binary on the example BBS tree: the tree under bbs/ is drive
# D:, the outputs are written in OUTDIR, which gets a copy of KELPOD3.CFG.
# On a terminal the program draws its screen there; into a pipe or a file its
# console text (code page 437 bytes, CR LF line ends) is shown as UTF-8 text
# with plain line ends. Then the three output files follow, without their CRs;
# the files themselves are left as the program wrote them.
# Usage: run-example.sh BINARY OUTDIR
set -eu
binary=$(realpath "$1")
outdir=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$outdir"
cp "$here/KELPOD3.CFG" "$outdir/"
cd "$outdir"
status=0
if [ -t 1 ]; then
  KELPOD3_DRIVE_D="$here/bbs" "$binary" || status=$?
else
  screen=$(mktemp)
  trap 'rm -f "$screen"' EXIT
  KELPOD3_DRIVE_D="$here/bbs" "$binary" >"$screen" || status=$?
  iconv -f CP437 -t UTF-8 "$screen" | tr -d '\r'
fi
for file in FILEAREA.OUT REQUEST.OUT KELPOD3.LOG; do
  printf '\n==== %s/%s\n' "$outdir" "$file"
  tr -d '\r' < "$file"
done
exit "$status"
