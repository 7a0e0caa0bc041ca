#!/usr/bin/env bash
# Benchmarks kelpod3 against the required floor and a sysop's script on
# generated file bases.
#
#   bench/run-bench.sh [AREAS...]        default: 10000 100000 (a few minutes)
#   bench/run-bench.sh 100000 1000000    the growth target as well
#
# Builds what it needs (Release) under BENCH_DIR and generates the trees
# there. It says first how long the run takes and how much disk it needs. For
# each size and each shape of tree (the case of its host names, see
# gen_tree.cc) it runs each tool once to warm up, then RUNS rounds of all of
# them in turn, checks that every run wrote the same area file, request file,
# log and standard output as the first run of that size (so across tools and
# shapes), and prints the medians of wall, user and system time, CPU time
# (user plus system) and peak memory, and the ratios of the program's median
# wall and CPU times to the floor's and the script's. It then counts the
# instructions per area of the program and the floor on the trees of
# INSTRUCTIONS_AREAS areas (perf stat where the machine has counters, else
# callgrind), and prints the verdict of every target ("met" or "not met"),
# judged only on medians of at least 5 rounds. The machine's load is printed
# with every table. Each tree is removed once measured (KEEP_TREES=1 keeps
# them for the next run), and the script says at the end what stays in
# BENCH_DIR.
#
# Settings (environment): BENCH_DIR (default ${TMPDIR:-/tmp}/kelpod3-bench-UID),
# RUNS (default 5), SEED (default 1), SHAPES (default "exact lowerparents
# lower"), TOOLS (default "kelpod3 required_floor script"), KEEP_TREES (default
# 0), STRACE (default 0; 1 adds the system calls per area of one run of each
# tool, from strace -c -f), INSTRUCTIONS (default auto: perf, else callgrind;
# perf, callgrind, or 0 to leave the counts out), INSTRUCTIONS_AREAS (default:
# the largest size asked for up to 100000), MICRO (default 0; 1 also builds and
# runs the microbenchmarks), BUILD_JOBS (default: the number of CPUs).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}/kelpod3-bench-$(id -u)}
runs=${RUNS:-5}
seed=${SEED:-1}
read -r -a shapes <<<"${SHAPES:-exact lowerparents lower}"
read -r -a tools <<<"${TOOLS:-kelpod3 required_floor script}"
keep_trees=${KEEP_TREES:-0}
use_strace=${STRACE:-0}
use_micro=${MICRO:-0}
counter=${INSTRUCTIONS:-auto}
min_rounds=5
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10000 100000)
counted_areas=${INSTRUCTIONS_AREAS:-}
if [[ -z $counted_areas ]]; then
  counted_areas=0
  for areas in "${sizes[@]}"; do ((areas > 100000 || areas <= counted_areas)) || counted_areas=$areas; done
  ((counted_areas > 0)) || counted_areas=${sizes[0]}
fi
outputs=(FILEAREA.NEW REQUEST.LST KELPOD3.LOG)

# The targets.
readonly floor_bound=1.10        # program CPU (and idle wall) time over the floor's
readonly instruction_bound=1.6   # program instructions per area over the floor's
readonly floor_instructions=5500 # the floor's own instructions per area, lowerparents
readonly script_bound=1.15       # script time over the program's, at least
readonly growth_bound=11         # 1,000,000 areas over 100,000
readonly memory_bound=8192       # KiB of peak memory, less than

mkdir -p "$bench_dir"
bench_dir=$(cd "$bench_dir" && pwd)
build=$bench_dir/build

say() { printf '%s\n' "$*" >&2; }

# The rough cost of a run, from the tools' speed on the development machine:
# per area and tree, generating it and one round of each tool; a tree takes
# about 8.5 KB of disk per directory (at most 200,000 directories) and 160
# bytes per area of listing, and a run needs the trees of all shapes at once.
announce() {
  local areas total_seconds=0 total_kb=0 largest_kb=0 shape_count=${#shapes[@]}
  for areas in "${sizes[@]}"; do
    local dirs=$((areas < 200000 ? areas : 200000))
    local tree_kb=$((dirs * 85 / 10 + areas * 16 / 100))
    total_kb=$((total_kb + shape_count * tree_kb))
    ((tree_kb < largest_kb)) || largest_kb=$tree_kb
    total_seconds=$(awk -v a="$areas" -v d="$dirs" -v r="$runs" -v s="$shape_count" \
      -v n="${#tools[@]}" -v t="$total_seconds" \
      'BEGIN { printf "%d", t + s * (d * 55e-6 + a * 2e-6 + a * (r + 1) * n * 9e-6) }')
  done
  [[ $counter == 0 ]] ||
    total_seconds=$((total_seconds + shape_count * counted_areas * 100 / 1000000))
  [[ $use_strace != 1 ]] || total_seconds=$((total_seconds * 13 / 10))
  local disk_kb=$largest_kb
  [[ $keep_trees != 1 ]] || disk_kb=$total_kb
  local minutes=$(((total_seconds + 59) / 60)) unit=minutes
  ((minutes != 1)) || unit=minute
  say "Benchmark of ${sizes[*]} areas, shapes ${shapes[*]}, $runs rounds: about" \
    "$minutes $unit on an idle machine after the build (a minute or two), and up to" \
    "$(((disk_kb + 1023) / 1024)) MB of disk for the trees in $bench_dir" \
    "($(df -h --output=avail "$bench_dir" | tail -1 | tr -d ' ') free there)."
  if [[ $keep_trees == 1 ]]; then
    say "The trees stay there for the next run (KEEP_TREES=1)."
  else
    say "Each tree is removed once measured (KEEP_TREES=1 keeps them for the next run)."
  fi
}

build_tools() {
  say "Building (Release) in $build"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKELPOD3_BENCH=ON >"$bench_dir/cmake.log" 2>&1 ||
    { cat "$bench_dir/cmake.log" >&2; exit 1; }
  local targets=(gen_tree time_run)
  local tool
  for tool in "${tools[@]}"; do [[ $tool == script ]] || targets+=("$tool"); done
  [[ $use_micro != 1 ]] || targets+=(micro_bench)
  cmake --build "$build" -j"${BUILD_JOBS:-$(nproc)}" --target "${targets[@]}" >"$bench_dir/build.log" 2>&1 ||
    { tail -40 "$bench_dir/build.log" >&2; exit 1; }
}

# The command of a tool.
tool_command() {
  case $1 in
    kelpod3) echo "$build/kelpod3" ;;
    script) echo "python3 $repo/bench/sysop_convert.py" ;;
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
  local tool=$1 work=$2 tree=$3 reference=$4 report=$5 status=0 command
  read -r -a command <<<"$(tool_command "$tool")"
  rm -f "${outputs[@]/#/$tree/}"
  (cd "$tree" && KELPOD3_DRIVE_D=$tree "$build/bench/time_run" "$report" "${command[@]}" \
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

# The ratio of the median times of two tools.
median_ratio() {
  local kind=$1 times=$2 other=$3
  [[ -f $times && -f $other ]] || { echo -; return; }
  awk -v a="$(times_of "$kind" "$times" | median)" -v b="$(times_of "$kind" "$other" | median)" \
    'BEGIN { printf "%.3f", a / b }'
}

# The median over rounds of the ratio of one tool's time to another's in the
# same round.
paired_ratio() {
  local kind=$1 times=$2 other=$3
  [[ -f $times && -f $other ]] || { echo -; return; }
  paste <(times_of "$kind" "$times") <(times_of "$kind" "$other") |
    awk '$2 > 0 { print $1 / $2 }' | median | awk '{ printf "%.3f", $1 }'
}

print_times() {
  local work=$1 tool
  local floor=$work/required_floor.times script=$work/script.times
  printf '%-15s %8s %8s %8s %8s %8s %10s %10s %11s %11s\n' tool "wall s" "user s" "sys s" "CPU s" \
    "RSS MiB" "wall/floor" "CPU/floor" "wall/script" "CPU/script"
  for tool in "${tools[@]}"; do
    local times=$work/$tool.times
    printf '%-15s %8.4f %8.4f %8.4f %8.4f %8.2f %10s %10s %11s %11s\n' "$tool" \
      "$(median_of "$times" 1)" "$(median_of "$times" 2)" "$(median_of "$times" 3)" \
      "$(times_of cpu "$times" | median)" "$(median_of "$times" 4 | awk '{ print $1 / 1024 }')" \
      "$(median_ratio wall "$times" "$floor")" "$(median_ratio cpu "$times" "$floor")" \
      "$(median_ratio wall "$times" "$script")" "$(median_ratio cpu "$times" "$script")"
  done
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One table of system calls per area by kind, a column per tool, from
# strace -c; the kinds ordered by the calls of the first tool.
print_syscalls() {
  local work=$1 tree=$2 reference=$3 areas=$4 tool files=() command
  for tool in "${tools[@]}"; do
    read -r -a command <<<"$(tool_command "$tool")"
    rm -f "${outputs[@]/#/$tree/}"
    (cd "$tree" && KELPOD3_DRIVE_D=$tree strace -c -f -o "$work/$tool.strace" \
      "${command[@]}" >"$work/$tool.stdout" </dev/null)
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
    "kernel $(uname -r), $(df -T "$bench_dir" | awk 'NR == 2 { print $2 }') file system," \
    "$(python3 --version 2>&1)"
}

# A verdict: "met" when the figure $1 is within the bound $2 (at most, or,
# with $3 "least", at least), "not met" else; "not judged" when the medians
# come from fewer rounds than the targets ask for, unless $4 is "counted" (a
# count of instructions, which rounds do not change).
verdict() {
  local rounds=$runs
  [[ ${4:-} != counted ]] || rounds=$min_rounds
  awk -v r="$1" -v bound="$2" -v way="${3:-most}" -v rounds="$rounds" -v least="$min_rounds" 'BEGIN {
    if (r == "-" || r == "") print "not judged (not measured)"
    else if (rounds < least) printf "not judged (%d rounds, at least %d)\n", rounds, least
    else print ((way == "least" ? r >= bound : r <= bound) ? "met" : "not met") }'
}

larger() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }

# The targets of kelpod3, for the sizes and shapes measured.
summary() {
  [[ " ${tools[*]} " == *" kelpod3 "* ]] || return 0
  echo
  echo "== Targets of kelpod3 (medians of $runs rounds; a ratio counts as the worse of the ratio" \
    "of the medians and the median of the rounds' own ratios) =="
  local areas shape kind
  for shape in "${shapes[@]}"; do
    for areas in "${sizes[@]}"; do
      local at="$shape $areas areas:"
      if ((areas >= 100000)); then
        for kind in cpu wall; do
          local r=${floor_ratio[$kind,$areas,$shape]:--} p=${floor_paired[$kind,$areas,$shape]:--}
          [[ $r != - ]] || continue
          local note=
          [[ $kind == cpu ]] || note=" (on an idle machine; load ${load_of[$areas,$shape]})"
          printf '%-28s %-4s %s times the floor, rounds %s (at most %s)%s: %s\n' "$at" "$kind" \
            "$r" "$p" "$floor_bound" "$note" "$(verdict "$(larger "$r" "$p")" "$floor_bound")"
        done
        for kind in cpu wall; do
          local r=${script_ratio[$kind,$areas,$shape]:--} p=${script_paired[$kind,$areas,$shape]:--}
          [[ $r != - ]] || continue
          local judged
          if [[ $shape == lower || $kind == wall ]]; then
            judged="reported"
          else
            judged=$(verdict "$(smaller "$r" "$p")" "$script_bound" least)
          fi
          printf '%-28s %-4s the script takes %s times as long, rounds %s (at least %s): %s\n' \
            "$at" "$kind" "$r" "$p" "$script_bound" "$judged"
        done
      fi
      awk -v k="${rss_of[kelpod3,$areas,$shape]:-}" -v at="$at" -v b="$memory_bound" -v r="$runs" \
        'BEGIN { if (k != "") printf "%-28s largest peak memory %.2f MiB (under %d): %s\n", at, k / 1024, b / 1024, k < b ? "met" : "not met" }'
    done
    if [[ -n ${time_of[cpu,kelpod3,100000,$shape]:-} && -n ${time_of[cpu,kelpod3,1000000,$shape]:-} ]]; then
      for kind in cpu wall; do
        local growth
        growth=$(awk -v a="${time_of[$kind,kelpod3,1000000,$shape]}" -v b="${time_of[$kind,kelpod3,100000,$shape]}" \
          'BEGIN { printf "%.2f", a / b }')
        printf '%-28s %-4s %s times from 100000 to 1000000 areas (at most %s): %s\n' \
          "$shape growth:" "$kind" "$growth" "$growth_bound" "$(verdict "$growth" "$growth_bound")"
      done
    fi
    local program=${instructions_of[kelpod3,$shape]:-} floor=${instructions_of[required_floor,$shape]:-}
    if [[ -n $program && -n $floor ]]; then
      local ratio
      ratio=$(awk -v a="$program" -v b="$floor" 'BEGIN { printf "%.3f", a / b }')
      printf '%-28s instructions per area %s, %s times the floor'"'"'s %s (at most %s): %s\n' \
        "$shape $counted_areas areas:" "$program" "$ratio" "$floor" "$instruction_bound" \
        "$(verdict "$ratio" "$instruction_bound" most counted)"
      if [[ $shape == lowerparents && $counted_areas == 100000 ]]; then
        printf '%-28s the floor'"'"'s instructions per area %s (at most %s): %s\n' \
          "$shape $counted_areas areas:" "$floor" "$floor_instructions" \
          "$(verdict "$floor" "$floor_instructions" most counted)"
      fi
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
        "$(tool_command "$tool")" >"$work/$tool.stdout" </dev/null)
      check_outputs "$tool" "$work" "$tree" "$reference"
      awk -F, '/instructions/ { print $1 }' "$log" ;;
    callgrind)
      (cd "$tree" && KELPOD3_DRIVE_D=$tree valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$(tool_command "$tool")" >"$work/$tool.stdout" </dev/null 2>"$log")
      check_outputs "$tool" "$work" "$tree" "$reference"
      awk '/Collected :/ { print $NF }' "$log" ;;
  esac
}

# Instructions per area of the program and the floor (an interpreter's count
# says nothing of the script's work) on the tree of counted_areas of each
# shape: a figure that the machine's load does not move.
count_shape() {
  local areas=$1 shape=$2 tree=$3 how tool
  how=$(choose_counter)
  if [[ $how == none ]]; then
    [[ $counter == 0 ]] || echo "(no instruction counts: perf has no counters here and valgrind is not installed)"
    return
  fi
  local work=$bench_dir/work-instructions-$shape
  rm -rf "$work"
  mkdir -p "$work"
  say "Counting instructions ($how), $areas areas, shape $shape"
  echo
  echo "== Instructions per area ($how, user space, one run), $areas areas, shape $shape =="
  printf '%-15s %14s %10s\n' tool "per area" "/floor"
  for tool in "${tools[@]}"; do
    [[ $tool != script ]] || continue
    instructions_of[$tool,$shape]=$(count_instructions "$how" "$tool" "$work" "$tree" \
      "$bench_dir/reference-$areas" | awk -v n="$areas" '{ printf "%.0f", $1 / n }')
  done
  for tool in "${tools[@]}"; do
    [[ $tool != script ]] || continue
    printf '%-15s %14s %10s\n' "$tool" "${instructions_of[$tool,$shape]}" \
      "$(awk -v a="${instructions_of[$tool,$shape]}" -v b="${instructions_of[required_floor,$shape]:-}" \
        'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')"
  done
}

# done_with TREE: removes a measured tree unless the trees are kept.
done_with() { [[ $keep_trees == 1 ]] || rm -rf "$1"; }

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
  load_of[$areas,$shape]="$start_load before, $(load) after"
  echo
  echo "== $areas areas, shape $shape: $(tail -n 1 "$reference/stdout" | tr -d '\r' | sed 's/^ *//')," \
    "medians of $runs runs; load average ${load_of[$areas,$shape]} =="
  print_times "$work"
  for tool in "${tools[@]}"; do
    time_of[wall,$tool,$areas,$shape]=$(median_of "$work/$tool.times" 1)
    time_of[cpu,$tool,$areas,$shape]=$(times_of cpu "$work/$tool.times" | median)
    rss_of[$tool,$areas,$shape]=$(max_of "$work/$tool.times" 4)
  done
  local kind program=$work/kelpod3.times
  for kind in wall cpu; do
    floor_ratio[$kind,$areas,$shape]=$(median_ratio $kind "$program" "$work/required_floor.times")
    floor_paired[$kind,$areas,$shape]=$(paired_ratio $kind "$program" "$work/required_floor.times")
    script_ratio[$kind,$areas,$shape]=$(median_ratio $kind "$work/script.times" "$program")
    script_paired[$kind,$areas,$shape]=$(paired_ratio $kind "$work/script.times" "$program")
  done
  if [[ $use_strace == 1 ]] && command -v strace >/dev/null; then
    echo
    echo "System calls per area of one run (strace -c -f; kinds of at least 0.001 per area):"
    print_syscalls "$work" "$tree" "$reference" "$areas"
  elif [[ $use_strace == 1 ]]; then
    echo "(strace not found: install the Debian package strace for the system-call counts)"
  fi
  [[ $areas != "$counted_areas" ]] || count_shape "$areas" "$shape" "$tree"
  done_with "$tree"
}

# What the run leaves in BENCH_DIR.
tidy_up() {
  say "Left in $bench_dir: $(du -sh "$bench_dir" | cut -f1) (the build and the outputs of the" \
    "last runs$([[ $keep_trees == 1 ]] && echo ', and the trees')); rm -rf $bench_dir frees it."
}

announce
build_tools
machine
declare -A time_of floor_ratio floor_paired script_ratio script_paired rss_of load_of instructions_of
for areas in "${sizes[@]}"; do
  rm -rf "$bench_dir/reference-$areas"
  for shape in "${shapes[@]}"; do measure "$areas" "$shape"; done
done

if [[ " ${sizes[*]} " != *" $counted_areas "* ]]; then
  rm -rf "$bench_dir/reference-$counted_areas"
  for shape in "${shapes[@]}"; do
    tree=$(tree_for "$counted_areas" "$shape")
    count_shape "$counted_areas" "$shape" "$tree"
    done_with "$tree"
  done
fi
summary
if [[ $use_micro == 1 ]]; then
  echo
  echo "Microbenchmarks:"
  "$build/bench/micro_bench"
fi
tidy_up
if [[ $mismatches -gt 0 ]]; then
  say "$mismatches output mismatches: the figures compare different work"
  exit 1
fi
