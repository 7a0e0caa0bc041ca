#!/bin/sh
# Runs a kelpod3 binary on the example BBS tree: the tree under bbs/ is drive
# D:, the outputs are written in OUTDIR, which gets a copy of KELPOD3.CFG.
# Usage: run-example.sh BINARY OUTDIR
set -eu
binary=$(realpath "$1")
outdir=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$outdir"
cp "$here/KELPOD3.CFG" "$outdir/"
cd "$outdir"
status=0
KELPOD3_DRIVE_D="$here/bbs" "$binary" || status=$?
for file in FILEAREA.OUT REQUEST.OUT KELPOD3.LOG; do
  printf '\n==== %s/%s\n' "$outdir" "$file"
  tr -d '\r' < "$file"
done
exit "$status"
