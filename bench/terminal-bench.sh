#!/usr/bin/env bash
# Measures what drawing the screen on a terminal costs: a conversion shown in
# an 80 by 25 tmux pane against the same conversion with standard output
# redirected to a file (standard input is the pane's terminal in both).
#
#   bench/terminal-bench.sh [AREAS]        default: 100000
#
# Builds kelpod3 and the tree generator (Release) and caches the generated
# tree, both under BENCH_DIR. Runs ROUNDS pairs of runs, terminal and file
# taking turns, checks that every run wrote the same area file, request file
# and log and showed the same count line, and prints the median wall times,
# their ratio (target: at most 1.2) and how many bytes the terminal received.
#
# The tree takes about 850 MB of disk at 100,000 areas (85 MB at 10,000) and
# is removed at the end unless KEEP_TREES=1; the script says what it leaves.
#
# Settings (environment): BENCH_DIR (default ${TMPDIR:-/tmp}/kelpod3-bench-UID,
# shared with run-bench.sh), ROUNDS (default 5), SEED (default 1), KEEP_TREES
# (default 0).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
areas=${1:-100000}
rounds=${ROUNDS:-5}
seed=${SEED:-1}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}/kelpod3-bench-$(id -u)}
keep_trees=${KEEP_TREES:-0}
mkdir -p "$bench_dir"
bench_dir=$(cd "$bench_dir" && pwd)
build=$bench_dir/build
outputs=(FILEAREA.NEW REQUEST.LST KELPOD3.LOG)
readonly target_ratio=1.2

say() { printf '%s\n' "$*" >&2; }

source "$repo/tests/terminal/terminal_lib.sh"
require_tmux

say "Terminal benchmark of $areas areas, $rounds rounds: about $((areas * 85 / 10000000 + 1)) MB" \
  "of disk for the tree in $bench_dir, removed at the end unless KEEP_TREES=1."
say "Building (Release) in $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKELPOD3_BENCH=ON \
  >"$bench_dir/cmake.log" 2>&1 || { cat "$bench_dir/cmake.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target kelpod3 gen_tree >"$bench_dir/build.log" 2>&1 ||
  { tail -40 "$bench_dir/build.log" >&2; exit 1; }
kelpod3=$build/kelpod3

source "$repo/bench/tree_cache.sh"
tree=$(tree_for "$areas")

reference=$bench_dir/reference
rm -rf "$reference"

# The outputs of the run that just ended against those of the first run.
check_outputs() {
  local file
  if [[ ! -d $reference ]]; then
    mkdir -p "$reference"
    for file in "${outputs[@]}"; do cp "$tree/$file" "$reference/$file"; done
    return
  fi
  for file in "${outputs[@]}"; do
    cmp -s "$tree/$file" "$reference/$file" || { say "MISMATCH: $file differs"; exit 1; }
  done
}

# The count line from the start of its row: on the screen the rest of that row
# may still hold what an earlier area's long description left there.
count_line() { grep -o '^[ -][0-9.E+-]* File areas\.' || true; }

# run_in_pane MODE: one conversion in a fresh pane, MODE terminal or file;
# prints its wall time in seconds and keeps its count line in $run_dir/count.
run_in_pane() {
  new_run
  rm -f "${outputs[@]/#/$tree/}"
  local run='cd "$0" && exec "$1"'
  [[ $1 == terminal ]] || run+=' >"$2"'
  start_run 80 25 C.UTF-8 env KELPOD3_DRIVE_D="$tree" bash -c "$run" "$tree" "$kelpod3" \
    "$run_dir/stdout"
  wait_until 600 "end of the $1 run" run_ended
  [[ $(exit_status) == 0 ]] || { say "$1 run ended with status $(exit_status)"; exit 1; }
  if [[ $1 == terminal ]]; then
    wait_until 10 "end of the drawing" raw_output_complete
    screen | count_line >"$run_dir/count"
  else
    tr -d '\r' <"$run_dir/stdout" | count_line >"$run_dir/count"
  fi
  [[ -s $run_dir/count ]] || { say "no count line in the $1 run"; exit 1; }
  check_outputs
  if [[ -f $bench_dir/count ]]; then
    cmp -s "$run_dir/count" "$bench_dir/count" || { say "MISMATCH: count line of the $1 run"; exit 1; }
  else
    cp "$run_dir/count" "$bench_dir/count"
  fi
  tm kill-session -t "$pane"
  awk -v m="$(cat "$run_dir/micros")" 'BEGIN { printf "%.4f\n", m / 1e6 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

rm -f "$bench_dir/count"
say "Warm-up, then $rounds rounds of $areas areas"
run_in_pane file >/dev/null
: >"$bench_dir/terminal.times"
: >"$bench_dir/file.times"
terminal_bytes=0
for ((round = 1; round <= rounds; round++)); do
  run_in_pane terminal >>"$bench_dir/terminal.times"
  terminal_bytes=$(wc -c <"$run_dir/raw")
  run_in_pane file >>"$bench_dir/file.times"
done

terminal=$(median <"$bench_dir/terminal.times")
file=$(median <"$bench_dir/file.times")
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs, tmux $(tmux -V | cut -d' ' -f2)"
echo "$areas areas, $rounds rounds, median wall time:"
printf '  on the terminal:        %8.4f s (terminal received %d bytes)\n' "$terminal" "$terminal_bytes"
printf '  redirected to a file:   %8.4f s\n' "$file"
awk -v t="$terminal" -v f="$file" -v goal="$target_ratio" \
  'BEGIN { r = t / f; printf "  ratio: %.3f (at most %.1f): %s\n", r, goal, r <= goal ? "met" : "not met" }'
[[ $keep_trees == 1 ]] || rm -rf "$tree"
say "Left in $bench_dir: $(du -sh "$bench_dir" | cut -f1); rm -rf $bench_dir frees it."
