#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target for the given number of
# seconds, all at the same time, each on a copy of its seed corpus in a
# temporary directory, so the checkout stays clean. Exits non-zero when a
# target finds a crash, a leak, undefined behaviour or a broken property; the
# input that did it is kept in <build dir>/findings/.
#
#   fuzz/run-fuzzers.sh [seconds per target, default 60] [build dir, default build-fuzz]
#
# A minute a target replays the seeds and tries their near neighbours. Whole
# runs (conversion_run) go at about 60 to 120 a second, so inputs that need a
# rarer setup (a fault of one status striking one kind of call after a given
# count) come only in a longer campaign: before a change to the end of a run,
# the error trap or the host's faults is merged, run
#
#   fuzz/run-fuzzers.sh 1200
#
# (20 minutes, the four targets at once on four cores: about 80,000 whole
# runs).
#
# KELPOD3_FUZZ_CXX names the compiler when the first suitable clang++ on the
# path is not the one wanted.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$repo/build-fuzz}"
targets=(readers names number_form conversion_run)
declare -A max_len=([readers]=4096 [names]=1024 [number_form]=256 [conversion_run]=8192)

# A clang that builds C++20 source locations against the installed C++
# library and links libFuzzer.
usable() {
  printf '#include <source_location>\nextern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return static_cast<int>(std::source_location::current().line()) - 2; }\n' |
    "$1" -std=c++20 -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null 2>/dev/null
}
cxx=""
for candidate in "${KELPOD3_FUZZ_CXX:-}" clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15; do
  if [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1 && usable "$candidate"; then
    cxx="$candidate"
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "run-fuzzers: no clang++ with libFuzzer and C++20 source locations (Debian: clang-16 libclang-rt-16-dev)" >&2
  exit 2
fi

cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELPOD3_FUZZ=ON -DBUILD_TESTING=OFF -DKELPOD3_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)"

symbolizer="$(command -v llvm-symbolizer || true)"
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
mkdir -p "$findings"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  cp "$repo/fuzz/corpus/$target/"* "$work/$target/"
  dictionary=()
  [ -f "$repo/fuzz/$target.dict" ] && dictionary=(-dict="$repo/fuzz/$target.dict")
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dictionary[@]}" \
    -artifact_prefix="$findings/$target-" "$work/$target" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")"
    echo "fuzz_$target: ${runs:-?} runs in ${seconds} s, nothing found"
  else
    failed=1
    echo "fuzz_$target: FINDING (input kept in $findings/)" >&2
    tail -n 60 "$work/$target.log" >&2
  fi
done
exit "$failed"
