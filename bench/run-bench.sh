#!/usr/bin/env bash
# Benchmarks kelpod3 against its two floors on generated file bases.
#
#   bench/run-bench.sh [AREAS...]        default: 10000 100000 1000000
#
# Builds what it needs (Release) and caches the trees, both under BENCH_DIR.
# For each size and each shape of tree (the case of its host names, see
# gen_tree.cc) it runs kelpod3, job_floor and required_floor once to warm up,
# then RUNS rounds of all three in turn, checks that every run wrote the same
# area file, request file, log and standard output as the first run of that
# size (so across tools and shapes), and prints the medians of wall, user and
# system time, CPU time (user plus system) and peak memory, the ratios of the
# median wall and CPU times to each floor (and, in the targets, the median of
# the ratios of the rounds, each round running every tool in turn), the
# system calls per area of one run of each by kind (strace -c -f), and the
# instructions per area of each tool on the tree of INSTRUCTIONS_AREAS areas
# (perf stat where the machine has counters, else callgrind). The machine's
# load is printed with every table. The targets are judged only on medians of
# at least 5 rounds.
#
# Settings (environment): BENCH_DIR (default /tmp/kelpod3-bench), RUNS
# (default 5), SEED (default 1), SHAPES (default "exact lowerparents lower"),
# TOOLS (default "kelpod3 job_floor required_floor"), STRACE (default 1; 0
# leaves the system-call counts out), INSTRUCTIONS (default auto: perf, else
# callgrind; perf, callgrind, or 0 to leave the counts out),
# INSTRUCTIONS_AREAS (default 10000), MICRO (default 0; 1 also builds and
# runs the microbenchmarks).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_dir=${BENCH_DIR:-/tmp/kelpod3-bench}
runs=${RUNS:-5}
seed=${SEED:-1}
read -r -a shapes <<<"${SHAPES:-exact lowerparents lower}"
read -r -a tools <<<"${TOOLS:-kelpod3 job_floor required_floor}"
use_strace=${STRACE:-1}
use_micro=${MICRO:-0}
counter=${INSTRUCTIONS:-auto}
counted_areas=${INSTRUCTIONS_AREAS:-10000}
min_rounds=5
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10000 100000 1000000)
outputs=(FILEAREA.NEW REQUEST.LST KELPOD3.LOG)

mkdir -p "$bench_dir"
bench_dir=$(cd "$bench_dir" && pwd)
build=$bench_dir/build

say() { printf '%s\n' "$*" >&2; }

build_tools() {
  say "Building (Release) in $build"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELPOD3_BENCH=ON >"$bench_dir/cmake.log" 2>&1 ||
    { cat "$bench_dir/cmake.log" >&2; exit 1; }
  local targets=(gen_tree time_run)
  local tool
  for tool in "${tools[@]}"; do targets+=("$tool"); done
  [[ $use_micro != 1 ]] || targets+=(micro_bench)
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >"$bench_dir/build.log" 2>&1 ||
    { tail -40 "$bench_dir/build.log" >&2; exit 1; }
}

tool_path() {
  case $1 in
    kelpod3) echo "$build/kelpod3" ;;
    *) echo "$build/bench/$1" ;;
  esac
}

source "$repo/bench/tree_cache.sh"

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Column $2 of the timing report $1, as a median and as the largest value.
median_of() { awk -v c="$2" '{ print $c }' "$1" | median; }
max_of() { awk -v c="$2" '$c > m { m = $c } END { print m }' "$1"; }

mismatches=0

# Compares the outputs and standard output of the run that just ended with the
# reference of its size; the first run of a size makes the reference.
check_outputs() {
  local tool=$1 work=$2 tree=$3 reference=$4 file
  local what="$tool on the ${tree##*.} tree"
  if [[ ! -d $reference ]]; then
    mkdir -p "$reference"
    echo "$what" >"$reference/made-by"
    for file in "${outputs[@]}"; do cp "$tree/$file" "$reference/$file"; done
    cp "$work/$tool.stdout" "$reference/stdout"
    return
  fi
  for file in "${outputs[@]}" stdout; do
    local made=$tree/$file
    [[ $file != stdout ]] || made=$work/$tool.stdout
    if ! cmp -s "$made" "$reference/$file"; then
      say "MISMATCH: $file of $what differs from that of $(cat "$reference/made-by"):" \
        "$(cmp "$made" "$reference/$file" 2>&1 || true)"
      mismatches=$((mismatches + 1))
    fi
  done
}

# run_once TOOL WORK TREE REFERENCE REPORT
run_once() {
  local tool=$1 work=$2 tree=$3 reference=$4 report=$5 status=0
  rm -f "${outputs[@]/#/$tree/}"
  (cd "$tree" && KELPOD3_DRIVE_D=$tree "$build/bench/time_run" "$report" "$(tool_path "$tool")" \
    >"$work/$tool.stdout" </dev/null) || status=$?
  if [[ $status -ne 0 ]]; then
    say "$tool ended with exit status $status on $tree"
    exit 1
  fi
  check_outputs "$tool" "$work" "$tree" "$reference"
}

# The time of each round of a timing report: wall, or CPU (user plus system).
times_of() {
  awk -v kind="$1" '{ printf "%.6f\n", kind == "wall" ? $1 : $2 + $3 }' "$2"
}

# The ratio of the median times of a tool and a floor.
median_ratio() {
  local kind=$1 times=$2 floor=$3
  [[ -f $floor ]] || { echo -; return; }
  awk -v a="$(times_of "$kind" "$times" | median)" -v b="$(times_of "$kind" "$floor" | median)" \
    'BEGIN { printf "%.3f", a / b }'
}

# The median over rounds of the ratio of a tool's time to a floor's in the
# same round.
paired_ratio() {
  local kind=$1 times=$2 floor=$3
  [[ -f $floor ]] || { echo -; return; }
  paste <(times_of "$kind" "$times") <(times_of "$kind" "$floor") |
    awk '$2 > 0 { print $1 / $2 }' | median | awk '{ printf "%.3f", $1 }'
}

print_times() {
  local work=$1 tool
  local job=$work/job_floor.times required=$work/required_floor.times
  printf '%-15s %8s %8s %8s %8s %8s %9s %9s %9s %9s\n' tool "wall s" "user s" "sys s" "CPU s" \
    "RSS MiB" "wall/job" "CPU/job" "wall/req" "CPU/req"
  for tool in "${tools[@]}"; do
    local times=$work/$tool.times
    printf '%-15s %8.4f %8.4f %8.4f %8.4f %8.2f %9s %9s %9s %9s\n' "$tool" \
      "$(median_of "$times" 1)" "$(median_of "$times" 2)" "$(median_of "$times" 3)" \
      "$(times_of cpu "$times" | median)" "$(median_of "$times" 4 | awk '{ print $1 / 1024 }')" \
      "$(median_ratio wall "$times" "$job")" "$(median_ratio cpu "$times" "$job")" \
      "$(median_ratio wall "$times" "$required")" "$(median_ratio cpu "$times" "$required")"
  done
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One table of system calls per area by kind, a column per tool, from
# strace -c; the kinds ordered by the calls of the first tool.
print_syscalls() {
  local work=$1 tree=$2 reference=$3 areas=$4 tool files=()
  for tool in "${tools[@]}"; do
    rm -f "${outputs[@]/#/$tree/}"
    (cd "$tree" && KELPOD3_DRIVE_D=$tree strace -c -f -o "$work/$tool.strace" \
      "$(tool_path "$tool")" >"$work/$tool.stdout" </dev/null)
    check_outputs "$tool" "$work" "$tree" "$reference"
    files+=("$work/$tool.strace")
  done
  awk -v names="${tools[*]}" -v areas="$areas" '
    FNR == 1 { file++ }
    /^-+ / { dashes[file]++; next }
    dashes[file] == 1 && NF >= 5 { calls[$NF, file] = $4; if (!($NF in seen)) { seen[$NF]; kind[++kinds] = $NF } }
    dashes[file] == 2 && NF >= 5 { calls["total", file] = $4 }
    function count(k, f) { return ((k, f) in calls) ? calls[k, f] : 0 }
    function shown(k,   f) { for (f = 1; f <= n; f++) if (count(k, f) >= areas / 1000) return 1; return 0 }
    function row(k,   f) { printf "%-20s", k; for (f = 1; f <= n; f++) printf " %14.3f", count(k, f) / areas; print "" }
    END {
      n = split(names, tool, " ")
      for (i = 2; i <= kinds; i++)
        for (j = i; j > 1 && count(kind[j], 1) > count(kind[j - 1], 1); j--) {
          t = kind[j]; kind[j] = kind[j - 1]; kind[j - 1] = t
        }
      printf "%-20s", "calls per area"; for (f = 1; f <= n; f++) printf " %14s", tool[f]; print ""
      for (i = 1; i <= kinds; i++) if (shown(kind[i])) row(kind[i])
      row("total")
    }' "${files[@]}"
}

machine() {
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs," \
    "kernel $(uname -r), $(df -T "$bench_dir" | awk 'NR == 2 { print $2 }') file system"
}

# A verdict on a figure against its bound: met, NOT MET, or not judged when
# the medians come from fewer rounds than the targets ask for.
verdict() {
  awk -v r="$1" -v bound="$2" -v rounds="$runs" -v least="$min_rounds" 'BEGIN {
    if (rounds < least) printf "not judged (%d rounds, at least %d)", rounds, least
    else print r <= bound ? "met" : "NOT MET" }'
}

# The targets of kelpod3 against the floors, for the sizes and shapes measured.
summary() {
  [[ " ${tools[*]} " == *" kelpod3 "* ]] || return 0
  echo
  echo "== Targets of kelpod3 (medians of $runs rounds) =="
  local areas shape kind
  for shape in "${shapes[@]}"; do
    for areas in "${sizes[@]}"; do
      for kind in wall cpu; do
        local r=${ratio_of[$kind,$areas,$shape]:--} p=${paired_of[$kind,$areas,$shape]:--}
        [[ $r != - ]] || continue
        local judged="no target"
        ((areas < 100000)) || judged=$(verdict "$(awk -v r="$r" -v p="$p" 'BEGIN { print (r > p ? r : p) }')" 1.15)
        printf '%-12s %8d areas: %-4s %s times the required floor, paired rounds %s (both at most 1.15 from 100000 areas): %s\n' \
          "$shape" "$areas" "$kind" "$r" "$p" "$judged"
      done
      awk -v k="${rss_of[kelpod3,$areas,$shape]}" -v n="$areas" -v s="$shape" \
        'BEGIN { printf "%-12s %8d areas: largest peak memory %.2f MiB (under 8): %s\n", s, n, k / 1024, k < 8192 ? "met" : "NOT MET" }'
    done
    if [[ -n ${wall_of[kelpod3,100000,$shape]:-} && -n ${wall_of[kelpod3,1000000,$shape]:-} ]]; then
      for kind in wall cpu; do
        local growth
        growth=$(awk -v a="${time_of[$kind,kelpod3,1000000,$shape]}" -v b="${time_of[$kind,kelpod3,100000,$shape]}" \
          'BEGIN { printf "%.2f", a / b }')
        printf '%-12s growth from 100000 to 1000000 areas: %-4s %s times (at most 11): %s\n' \
          "$shape" "$kind" "$growth" "$(verdict "$growth" 11)"
      done
    fi
  done
}

# Whether perf counts this machine's user-space instructions.
perf_counts() {
  command -v perf >/dev/null &&
    perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'
}

# The counter of instructions: perf where it counts, else callgrind; none when
# neither is there or the counts are left out.
choose_counter() {
  case $counter in
    0) echo none ;;
    perf) perf_counts && echo perf || echo none ;;
    callgrind) command -v valgrind >/dev/null && echo callgrind || echo none ;;
    *) if perf_counts; then echo perf
       elif command -v valgrind >/dev/null; then echo callgrind
       else echo none; fi ;;
  esac
}

# count_instructions COUNTER TOOL WORK TREE REFERENCE: the user-space
# instructions of one run of the tool, after which its outputs are checked.
count_instructions() {
  local how=$1 tool=$2 work=$3 tree=$4 reference=$5 log=$3/$2.$1
  rm -f "${outputs[@]/#/$tree/}"
  case $how in
    perf)
      (cd "$tree" && KELPOD3_DRIVE_D=$tree perf stat -x, -e instructions:u -o "$log" \
        "$(tool_path "$tool")" >"$work/$tool.stdout" </dev/null)
      check_outputs "$tool" "$work" "$tree" "$reference"
      awk -F, '/instructions/ { print $1 }' "$log" ;;
    callgrind)
      (cd "$tree" && KELPOD3_DRIVE_D=$tree valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$(tool_path "$tool")" >"$work/$tool.stdout" </dev/null 2>"$log")
      check_outputs "$tool" "$work" "$tree" "$reference"
      awk '/Collected :/ { print $NF }' "$log" ;;
  esac
}

# Instructions per area of each tool on the tree of counted_areas of each
# shape: a figure that the machine's load does not move.
print_instructions() {
  local how shape tool
  how=$(choose_counter)
  if [[ $how == none ]]; then
    [[ $counter == 0 ]] || echo "(no instruction counts: perf has no counters here and valgrind is not installed)"
    return
  fi
  local reference=$bench_dir/reference-$counted_areas
  [[ " ${sizes[*]} " == *" $counted_areas "* ]] || rm -rf "$reference"
  for shape in "${shapes[@]}"; do
    local tree work=$bench_dir/work-instructions-$shape required=
    tree=$(tree_for "$counted_areas" "$shape")
    rm -rf "$work"
    mkdir -p "$work"
    say "Counting instructions ($how), $counted_areas areas, shape $shape"
    echo
    echo "== Instructions per area ($how, user space, one run), $counted_areas areas, shape $shape =="
    printf '%-15s %14s %10s\n' tool "per area" "/required"
    local -A per_area=()
    for tool in "${tools[@]}"; do
      per_area[$tool]=$(count_instructions "$how" "$tool" "$work" "$tree" "$reference" |
        awk -v n="$counted_areas" '{ printf "%.0f", $1 / n }')
    done
    for tool in "${tools[@]}"; do
      printf '%-15s %14s %10s\n' "$tool" "${per_area[$tool]}" \
        "$(awk -v a="${per_area[$tool]}" -v b="${per_area[required_floor]:-}" \
          'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')"
    done
  done
}

# measure AREAS SHAPE: the rounds, the table of times and the system calls.
measure() {
  local areas=$1 shape=$2 tree work tool round
  local reference=$bench_dir/reference-$areas start_load
  tree=$(tree_for "$areas" "$shape")
  start_load=$(load)
  work=$bench_dir/work-$areas-$shape
  rm -rf "$work"
  mkdir -p "$work"
  say "Measuring $areas areas, shape $shape: warm-up, then $runs rounds"
  for tool in "${tools[@]}"; do run_once "$tool" "$work" "$tree" "$reference" "$work/warmup.times"; done
  for ((round = 1; round <= runs; round++)); do
    for tool in "${tools[@]}"; do
      run_once "$tool" "$work" "$tree" "$reference" "$work/$tool.times"
    done
  done
  echo
  echo "== $areas areas, shape $shape: $(tail -n 1 "$reference/stdout" | tr -d '\r' | sed 's/^ *//')," \
    "medians of $runs runs; load average $start_load before, $(load) after =="
  print_times "$work"
  for tool in "${tools[@]}"; do
    wall_of[$tool,$areas,$shape]=$(median_of "$work/$tool.times" 1)
    time_of[wall,$tool,$areas,$shape]=${wall_of[$tool,$areas,$shape]}
    time_of[cpu,$tool,$areas,$shape]=$(times_of cpu "$work/$tool.times" | median)
    rss_of[$tool,$areas,$shape]=$(max_of "$work/$tool.times" 4)
  done
  if [[ -f $work/required_floor.times && -f $work/kelpod3.times ]]; then
    local kind
    for kind in wall cpu; do
      ratio_of[$kind,$areas,$shape]=$(median_ratio $kind "$work/kelpod3.times" "$work/required_floor.times")
      paired_of[$kind,$areas,$shape]=$(paired_ratio $kind "$work/kelpod3.times" "$work/required_floor.times")
    done
  fi
  if [[ $use_strace == 1 ]] && command -v strace >/dev/null; then
    echo
    echo "System calls per area of one run (strace -c -f; kinds of at least 0.001 per area):"
    print_syscalls "$work" "$tree" "$reference" "$areas"
  elif [[ $use_strace == 1 ]]; then
    echo "(strace not found: install the Debian package strace for the system-call counts)"
  fi
}

build_tools
machine
declare -A wall_of time_of ratio_of paired_of rss_of
for areas in "${sizes[@]}"; do
  rm -rf "$bench_dir/reference-$areas"
  for shape in "${shapes[@]}"; do measure "$areas" "$shape"; done
done

print_instructions
summary
if [[ $use_micro == 1 ]]; then
  echo
  echo "Microbenchmarks:"
  "$build/bench/micro_bench"
fi
if [[ $mismatches -gt 0 ]]; then
  say "$mismatches output mismatches: the figures compare different work"
  exit 1
fi
