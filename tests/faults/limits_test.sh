#!/usr/bin/env bash
# The built program at the limits of its host: streams whose other end stalls
# while a signal comes, resource limits (file size, descriptors, address
# space, stack), closed standard descriptors, a drive root near the host's
# path limit, and devices that cannot be opened.
#
#   limits_test.sh KELPOD3 GEN_TREE EXAMPLES_DIR CASE
#
# CASE is one of the functions named case_* below. Every run has a time limit
# of its own, so a hang fails its case. A case exits 77 (skipped) when a tool
# or a right it needs is missing, and says why.
set -euo pipefail
export LC_ALL=C

kelpod3=$(realpath "$1")
gen_tree=$(realpath "$2")
examples=$(realpath "$3")
test_case=$4
# shellcheck source=../terminal/terminal_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../terminal/terminal_lib.sh"

skip() {
  echo "SKIPPED: $*"
  exit "$skip_status"
}

# Processes that a case starts in the background; any still running at the
# end is killed by its id.
started=()
end_started() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}
trap 'end_started; finish_terminal_lib' EXIT

# A sanitizer build reserves far more address space and stack than the
# program does; the limits of those cases say nothing about it.
# skip_sanitizer_build [LIMITS]: the sanitizers' run-time needs address space,
# stack and descriptors of its own, which these limits do not leave it.
skip_sanitizer_build() {
  if grep -qaE '__(asan|tsan)_init' "$kelpod3"; then
    skip "${1:-address-space and stack} limits do not fit a sanitizer build"
  fi
}

readonly report_pattern=' in line 0 of module KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}'$'\r''$'

# ends_with_report FILE MESSAGE: FILE (a run's standard output) ends with the
# fatal report of MESSAGE.
ends_with_report() {
  [[ $(tail -n 1 "$1") =~ ^$2$report_pattern ]]
}

# is_prefix FILE REFERENCE: FILE exists and its bytes begin REFERENCE.
is_prefix() {
  [[ -f $1 ]] || return 1
  local size
  size=$(stat -c %s "$1")
  ((size <= $(stat -c %s "$2"))) && cmp -s -n "$size" "$1" "$2"
}

# The fixture of a case: the working directory $work, drive D: $drive and the
# names of the three outputs (relative to $work).
work=""
drive=""
outputs=()

# use_tree N: a generated tree of N areas; drive D: is its working directory.
use_tree() {
  work=$scratch/tree$1
  drive=$work
  "$gen_tree" "$1" 7 "$work" >/dev/null
  outputs=(FILEAREA.NEW REQUEST.LST KELPOD3.LOG)
}

# use_example: the example tree of the README, its outputs in a fresh $work.
use_example() {
  work=$scratch/example
  drive=$examples/bbs
  mkdir -p "$work"
  cp "$examples/KELPOD3.CFG" "$work/"
  outputs=(FILEAREA.OUT REQUEST.OUT KELPOD3.LOG)
}

# use_small LISTING_CONFIGURATION_LINE: a working directory whose
# configuration names that listing and the outputs AREA.OUT and REQ.OUT.
use_small() {
  work=$scratch/small$runs
  runs=$((runs + 1))
  drive=$work
  mkdir -p "$work"
  crlf "$1" AREA.OUT REQ.OUT >"$work/KELPOD3.CFG"
  outputs=(AREA.OUT REQ.OUT KELPOD3.LOG)
}

remove_outputs() { (cd "$work" && rm -f "${outputs[@]}"); }

# run_program [PREFIX...]: the program in $work, under a time limit of
# $run_seconds (10 s unless set; status 124 when it hangs) and a command
# prefix (prlimit, setsid); run_status is its status. The time limit passes
# closed descriptors on closed.
run_program() {
  run_status=0
  (cd "$work" && KELPOD3_DRIVE_D=$drive timeout -k 1 "${run_seconds:-10}" "$@" "$kelpod3") ||
    run_status=$?
}

# complete_run: the run without a fault, whose outputs (in $work/complete)
# and standard output the faulty runs are compared with.
complete_run() {
  remove_outputs
  run_program >"$work/complete.stdout" 2>"$work/complete.stderr"
  ((run_status == 0)) || fail "the complete run ended with status $run_status"
  mkdir -p "$work/complete"
  (cd "$work" && cp "${outputs[@]}" complete/)
}

outputs_equal_complete() {
  local file
  for file in "${outputs[@]}"; do cmp -s "$work/$file" "$work/complete/$file" || return 1; done
}

expect_outputs_complete() {
  local file
  for file in "${outputs[@]}"; do
    cmp -s "$work/$file" "$work/complete/$file" || fail "$file differs from the complete run's"
  done
}

# expect_prefixes FILE...: each output is a byte prefix of the complete run's.
expect_prefixes() {
  local file
  for file in "$@"; do
    is_prefix "$work/$file" "$work/complete/$file" ||
      fail "$file is no prefix of the complete run's"
  done
}

# SIGINT, SIGTERM and SIGHUP at their default action in a background run,
# whatever the calling shell set.
readonly default_signals=(env "--default-signal=INT,TERM,HUP")

# start_program [PREFIX...]: the program in $work in the background (the
# caller's redirections apply; standard input is /dev/null, as for every
# background command of a script), its process id in run_pid. Descriptor 8,
# where a case holds a FIFO open, is not passed on.
start_program() {
  (cd "$work" && KELPOD3_DRIVE_D=$drive exec "$@" "$kelpod3") 8>&- &
  run_pid=$!
  started+=("$run_pid")
}

program_gone() {
  local stat
  stat=$(cat "/proc/$run_pid/stat" 2>/dev/null) || return 0
  [[ ${stat##*) } == Z* ]]
}

# await_end SECONDS: waits at most SECONDS for the background run; a run that
# has not ended then is killed. Sets run_status, run_late (1 when killed) and
# run_micros (from the call to the end).
await_end() {
  local start
  start=$(micros_now)
  run_late=0
  if ! wait_until_or_not "$1" program_gone; then
    run_late=1
    kill -KILL "$run_pid" 2>/dev/null || true
  fi
  run_micros=$(($(micros_now) - start))
  run_status=0
  wait "$run_pid" || run_status=$?
}

# expect_end_by_signal SECONDS STATUS WHAT: the background run ends within
# SECONDS with STATUS.
expect_end_by_signal() {
  await_end "$1"
  ((run_late == 0)) || fail "$3: the run went on for $1 s after the signal (killed, status $run_status)"
  ((run_status == $2)) || fail "$3: status $run_status, expected $2 (ended after ${run_micros} us)"
}

# expect_still_running WHAT: the background run is waiting, not ended.
expect_still_running() {
  ! program_gone || {
    await_end 0
    fail "$1: the run ended by itself with status $run_status instead of waiting"
  }
}

# ---- 1. A signal ends a run that waits on a stalled stream.

# stall_standard_output: standard output is a FIFO whose reader (fd 8 of the
# test) never reads; 3000 areas print about 230 KB of progress, far more than
# the FIFO holds.
stall_standard_output() {
  rm -f "$work/stdout.fifo"
  mkfifo "$work/stdout.fifo"
  exec 8<>"$work/stdout.fifo"
  remove_outputs
  start_program "${default_signals[@]}" >"$work/stdout.fifo" 2>"$work/stderr"
  sleep 0.5
  expect_still_running "standard output stalled"
}

expect_stdout_given_up() {
  # The wording of the note is not fixed: a line of the program that names
  # standard output.
  grep -aiqE '^kelpod3: .*(standard output|stdout)' "$work/stderr" ||
    fail "no note on standard error about standard output: $(head -c 300 "$work/stderr")"
}

case_stalled_stdout_signals() {
  use_tree 3000
  complete_run
  local signal status
  for signal in TERM:143 INT:130 HUP:129; do
    status=${signal#*:}
    signal=${signal%:*}
    stall_standard_output
    kill "-$signal" "$run_pid"
    expect_end_by_signal 1 "$status" "SIG$signal with standard output stalled"
    exec 8>&-
    expect_prefixes "${outputs[@]}"
    [[ -s $work/FILEAREA.NEW ]] || fail "SIG$signal: the area file lost what the run wrote"
    expect_stdout_given_up
  done
}

# Two end signals in a row: the status is the first one's.
case_two_signals() {
  # That run-time defers the signals it catches and hands them on by their
  # numbers, not in the order they came.
  if grep -qa '__tsan_init' "$kelpod3"; then
    skip "the thread sanitizer's run-time hands signals on in the order of their numbers"
  fi
  use_tree 3000
  complete_run
  stall_standard_output
  kill -TERM "$run_pid"
  kill -HUP "$run_pid"
  expect_end_by_signal 1 143 "SIGTERM then SIGHUP"
  exec 8>&-
  expect_prefixes "${outputs[@]}"
}

# The area file is a FIFO whose reader opened it and never reads.
# polls_with_output DESTINATION: the poll calls of a run whose standard
# output goes to DESTINATION (a path, or "pipe" for a pipe to cat).
polls_with_output() {
  remove_outputs
  local trace=$work/poll.trace
  # The leak check of a sanitizer build does not work under a tracer.
  local -x ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  if [[ $1 == pipe ]]; then
    run_program strace -f -qq -e trace=poll,ppoll -o "$trace" > >(cat >/dev/null)
  else
    run_program strace -f -qq -e trace=poll,ppoll -o "$trace" >"$1"
  fi
  ((run_status == 0)) || fail "the run to $1 ended with status $run_status"
  grep -c 'poll(' "$trace" || true
}

# Standard output that takes every write at once (the null device, a file) is
# written without a wait; a pipe is waited for before each write.
case_null_output_without_waits() {
  command -v strace >/dev/null || skip "strace is not installed"
  use_tree 3000
  local to_null to_file to_pipe
  to_null=$(polls_with_output /dev/null)
  to_file=$(polls_with_output "$work/stdout")
  to_pipe=$(polls_with_output pipe)
  ((to_pipe > 0)) || skip "strace sees no poll even for a pipe"
  ((to_null == 0)) || fail "$to_null polls before writes to the null device"
  ((to_file == 0)) || fail "$to_file polls before writes to a file"
}

case_stalled_area_fifo() {
  use_tree 3000
  complete_run
  remove_outputs
  mkfifo "$work/FILEAREA.NEW"
  exec 8<>"$work/FILEAREA.NEW"
  start_program "${default_signals[@]}" >"$work/stdout" 2>"$work/stderr"
  sleep 0.5
  expect_still_running "area file stalled"
  kill -TERM "$run_pid"
  expect_end_by_signal 1 143 "SIGTERM with the area file stalled"
  exec 8>&-
  expect_prefixes REQUEST.LST KELPOD3.LOG
}

# The listing is a FIFO whose writer wrote a part of it and keeps it open.
case_stalled_listing_fifo() {
  use_tree 3000
  complete_run
  mv "$work/FILEAREA.BBS" "$work/listing.whole"
  mkfifo "$work/FILEAREA.BBS"
  exec 8<>"$work/FILEAREA.BBS"
  head -c 30000 "$work/listing.whole" >&8
  remove_outputs
  start_program "${default_signals[@]}" >"$work/stdout" 2>"$work/stderr"
  sleep 0.5
  expect_still_running "listing stalled"
  kill -TERM "$run_pid"
  expect_end_by_signal 1 143 "SIGTERM with the listing stalled"
  exec 8>&-
  expect_prefixes "${outputs[@]}"
  [[ -s $work/FILEAREA.NEW ]] || fail "the area file lost the areas the listing gave"
}

# ---- 2. A file-size limit is a full disk for the file that reaches it.

case_file_size_limit() {
  use_tree 3000
  complete_run
  local area_size limit
  area_size=$(stat -c %s "$work/complete/FILEAREA.NEW")
  (($(stat -c %s "$work/complete/REQUEST.LST") < 200000)) || fail "the request file is too big for the limits"
  # At area_size - 1 only the area file's last write-out, when it is closed,
  # meets the limit: every other file is complete. At 200000 the area file
  # meets it during the scan, which ends there: the others hold what was
  # written up to then.
  for limit in $((area_size - 1)) 200000; do
    remove_outputs
    # Standard output is a pipe, which the limit does not apply to.
    { run_program prlimit "--fsize=$limit"; echo "$run_status" >"$work/status"; } |
      cat >"$work/stdout"
    run_status=$(cat "$work/status")
    ((run_status == 61)) || fail "limit $limit: status $run_status, expected 61"
    ends_with_report "$work/stdout" "Disk full" || fail "limit $limit: no report of Disk full: $(tail -c 200 "$work/stdout")"
    expect_prefixes FILEAREA.NEW
    [[ $(stat -c %s "$work/FILEAREA.NEW") == "$limit" ]] || fail "limit $limit: the area file lost bytes the disk took"
    if ((limit == area_size - 1)); then
      cmp -s "$work/REQUEST.LST" "$work/complete/REQUEST.LST" || fail "limit $limit: the request file is not complete"
      cmp -s "$work/KELPOD3.LOG" "$work/complete/KELPOD3.LOG" || fail "limit $limit: the log is not complete"
    else
      expect_prefixes REQUEST.LST KELPOD3.LOG
      [[ -s $work/REQUEST.LST ]] || fail "limit $limit: the request file lost what the run wrote"
    fi
  done
}

# ---- 3. The threads of a terminal run: stacks of the program's own size, so
# that the run fits in about the address space of a redirected one; a thread
# that cannot start ends the run with 255, the terminal put back.

# terminal_run_within KIB: a run of the example listing on a terminal with
# KIB KiB of address space; its status in status.
terminal_run_within() {
  new_run
  start_run 80 25 C.UTF-8 prlimit --as=$(($1 * 1024)) "$kelpod3"
  wait_until 10 "end of the run" run_ended
  wait_until_or_not 2 raw_output_complete || true
  status=$(exit_status)
  cmp -s "$run_dir/stty.before" "$run_dir/stty.after" ||
    fail "$1 KiB: status $status, terminal modes changed: $(cat "$run_dir/stty.before") -> $(cat "$run_dir/stty.after")"
}

case_thread_limit_on_terminal() {
  command -v tmux >/dev/null 2>&1 || skip "needs tmux"
  skip_sanitizer_build
  local status
  # Threads with stacks as large as the process's own (8 MiB) did not fit.
  terminal_run_within 12000
  [[ $status == 0 ]] || fail "12000 KiB: status $status, expected 0: $(head -c 300 "$run_dir/stderr")"
  expect_terminal_restored C.UTF-8
  # Little more than a redirected run needs: a thread may be refused.
  terminal_run_within 6500
  [[ $status == 0 || $status == 255 ]] || fail "6500 KiB: status $status, expected 0 or 255: $(head -c 300 "$run_dir/stderr")"
  if [[ $status == 255 ]]; then
    grep -aq "KELPOD3 cannot" "$run_dir/stderr" || screen | grep -q "KELPOD3 cannot" ||
      fail "status 255 without the message of an internal failure"
  fi
  expect_terminal_restored C.UTF-8
}

# ---- 4. A descriptor limit never drops an area.

# The descriptors a run needs at most: the three standard ones, the two of
# its signal wake-up and one for each of its five files (README).
work_descriptors=10

# run_with_only_standard_descriptors ARGS...: run_program with every inherited
# descriptor above 2 closed first, so that a limit counts the program's own;
# standard error goes to $work/stderr.
run_with_only_standard_descriptors() {
  run_status=0
  (
    cd "$work" || exit 1
    exec 2>"$work/stderr"
    for fd in /proc/self/fd/*; do
      fd=${fd##*/}
      ((fd > 2 && fd != 255)) && eval "exec $fd>&-"
    done
    KELPOD3_DRIVE_D=$drive exec timeout -k 1 "${run_seconds:-10}" "$@" "$kelpod3"
  ) || run_status=$?
}

# The status of a run that finished but whose file lists the host's limits
# kept from being opened.
readonly short_of_the_host_status=4

# expect_descriptor_note: the notes of the run name the want of descriptors
# and the number of areas it struck: each area that the log says is missing.
expect_descriptor_note() {
  local struck
  struck=$(grep -a -c '^- Error  53  File not found' "$work/KELPOD3.LOG" || true)
  grep -aqE "^kelpod3: .*\b$struck\b.*descriptor|^kelpod3: .*descriptor.*\b$struck\b" "$work/stderr" ||
    fail "-n $limit: no note of $struck areas struck by the want of descriptors: $(head -c 400 "$work/stderr")"
}

# expect_same_at_descriptor_limits: for each limit from 8 to 20 descriptors,
# the run either fails at start-up with a fatal report (and every output keeps
# its old contents), or writes what the unlimited run wrote, or, below the
# descriptors the work needs, logs the file lists that found no descriptor
# free as the open of any input that finds none (53), says so and ends with
# status 4.
expect_same_at_descriptor_limits() {
  local limit file faults=""
  for limit in {8..20}; do
    for file in "${outputs[@]}"; do crlf "old contents" >"$work/$file"; done
    run_with_only_standard_descriptors prlimit "--nofile=$limit" >"$work/stdout"
    if ((run_status == 0)); then
      outputs_equal_complete ||
        faults+=" -n $limit: status 0 with other outputs ($(grep -c . "$work/KELPOD3.LOG") log lines);"
    elif ((run_status == short_of_the_host_status)); then
      ((limit < work_descriptors)) || faults+=" -n $limit: status 4 where the work fits;"
      expect_descriptor_note
    elif ends_with_report "$work/stdout" '[A-Za-z/ ]+'; then
      for file in "${outputs[@]}"; do
        [[ $(cat "$work/$file") == $'old contents\r' ]] || {
          faults+=" -n $limit: status $run_status after the scan began;"
          break
        }
      done
    else
      faults+=" -n $limit: status $run_status without a fatal report;"
    fi
  done
  [[ -z $faults ]] || fail "descriptor limits:$faults"
}

case_descriptor_limits_example() {
  skip_sanitizer_build descriptor
  use_example
  complete_run
  expect_same_at_descriptor_limits
}

case_descriptor_limits_tree() {
  skip_sanitizer_build descriptor
  use_tree 3000
  complete_run
  expect_same_at_descriptor_limits
}

# One descriptor short of the work: every file list is logged as the failure
# table says, the notes say why and how often, and the status is 4.
case_descriptor_limit_one_short() {
  skip_sanitizer_build descriptor
  use_tree 300
  local limit=$((work_descriptors - 1))
  run_with_only_standard_descriptors prlimit "--nofile=$limit" >"$work/stdout"
  ((run_status == short_of_the_host_status)) ||
    fail "-n $limit: status $run_status, expected $short_of_the_host_status: $(head -c 300 "$work/stderr")"
  expect_descriptor_note
}

# Too few descriptors to start: the note on the fatal end names a host path
# only where one was reached.
case_descriptor_limit_at_start() {
  skip_sanitizer_build descriptor
  use_tree 30
  local limit path
  for limit in 5 6 7; do
    run_with_only_standard_descriptors prlimit "--nofile=$limit" >"$work/stdout"
    while IFS= read -r path; do
      [[ -e $path ]] || fail "-n $limit: the note names the host path $path, which does not exist: $(cat "$work/stderr")"
    done < <(grep -aoP 'host path \K[^)]*' "$work/stderr" || true)
  done
}

# ---- 5. A signal ends a run in an endless run of NUL bytes.

case_endless_nul_listing() {
  use_small 'C:\DEV\ZERO'
  start_program "${default_signals[@]}" >"$work/stdout" 2>"$work/stderr"
  sleep 0.5
  expect_still_running "listing C:\\DEV\\ZERO"
  kill -TERM "$run_pid"
  expect_end_by_signal 1 143 "SIGTERM while reading C:\\DEV\\ZERO"
}

case_long_nul_listing() {
  use_small LISTING.BBS
  truncate -s 200M "$work/LISTING.BBS"
  start_program "${default_signals[@]}" >"$work/stdout" 2>"$work/stderr"
  sleep 0.3
  if program_gone; then
    # Read to its end before the signal: nothing to end.
    await_end 0
    ((run_status == 0)) || fail "200 MB of NUL: status $run_status"
    return
  fi
  kill -TERM "$run_pid"
  expect_end_by_signal 1 143 "SIGTERM while reading 200 MB of NUL"
}

# ---- 6. A small stack that the work fits.

case_small_stack() {
  skip_sanitizer_build
  use_tree 300
  # File lists in lower case: each is found by listing its directory.
  local list
  while IFS= read -r list; do mv "$list" "${list%FILES.BBS}files.bbs"; done \
    < <(find "$work/FILES" -name FILES.BBS)
  complete_run
  remove_outputs
  run_program prlimit --stack=$((40 * 1024)) >"$work/stdout" 2>"$work/stderr"
  ((run_status == 0)) || fail "a stack of 40 KiB: status $run_status"
  expect_outputs_complete
}

# A stack just too small for the work, at any size where the host can start
# a process at all, ends as an internal failure with its message: never by
# the fault's signal. The program runs with only the environment it needs:
# before main the dynamic loader works on the same stack, below the
# environment's strings and a random gap of up to 8 KiB, and at 18 KiB a
# large environment can leave it too little room to start the process.
case_stack_sweep() {
  skip_sanitizer_build
  use_example
  local size round
  for size in 18 20 22 24 28 32; do
    for round in 1 2 3; do
      run_program env -i KELPOD3_DRIVE_D="$drive" prlimit --stack=$((size * 1024)) \
        >"$work/stdout" 2>"$work/stderr"
      case $run_status in
        0) ;;
        255) grep -q 'KELPOD3 cannot go on: the stack ran out.' "$work/stderr" ||
          fail "a stack of $size KiB: status 255 without its message" ;;
        *) fail "a stack of $size KiB: status $run_status" ;;
      esac
    done
  done
}

# ---- 7. Out of memory at any limit is an internal failure, never a signal.

case_address_space_sweep() {
  skip_sanitizer_build
  use_example
  local limit faults=""
  for ((limit = 4000; limit <= 9000; limit += 10)); do
    run_program prlimit "--as=$((limit * 1024))" >"$work/stdout" 2>"$work/stderr"
    # Below about 5700 KiB the loader itself gives up (127).
    if ((run_status >= 128 && run_status != 255)); then
      faults+=" ${limit}K: status $run_status;"
    elif ((run_status == 255)) && ! grep -aqs "KELPOD3 cannot" "$work/stdout" "$work/stderr"; then
      faults+=" ${limit}K: status 255 without its message;"
    fi
  done
  [[ -z $faults ]] || fail "address-space limits:$faults"
}

# ---- 8. Closed standard descriptors.

# With standard input closed, a listing that reads standard input is empty.
case_closed_stdin_keyboard_listing() {
  use_small KYBD:
  run_program </dev/null >"$work/complete.stdout"
  ((run_status == 0)) || fail "KYBD: on /dev/null: status $run_status"
  mkdir -p "$work/complete"
  (cd "$work" && cp "${outputs[@]}" complete/)
  remove_outputs
  run_seconds=2 run_program <&- >"$work/stdout" 2>"$work/stderr"
  ((run_status != 124)) || fail "KYBD: with standard input closed: still waiting after 2 s"
  ((run_status == 0)) || fail "KYBD: with standard input closed: status $run_status"
  grep -aq $'^ 0 File areas.\r$' "$work/stdout" || fail "no count line ' 0 File areas.'"
  expect_outputs_complete
}

# With standard output (and standard error) closed, the outputs are the same.
case_closed_stdout() {
  use_example
  complete_run
  remove_outputs
  run_program >&-
  ((run_status == 0)) || fail "standard output closed: status $run_status"
  expect_outputs_complete
  remove_outputs
  run_program >&- 2>&-
  ((run_status == 0)) || fail "standard output and error closed: status $run_status"
  expect_outputs_complete
}

# A standard output that refuses its bytes (/dev/full) costs the run nothing
# but that console text, and a note says so; a pipe whose reader has gone
# (`| head`) is left without a word, as other tools do.
case_failing_stdout() {
  use_tree 3000
  complete_run
  remove_outputs
  run_program >/dev/full 2>"$work/stderr"
  ((run_status == 0)) || fail "standard output /dev/full: status $run_status"
  expect_outputs_complete
  expect_stdout_given_up
  remove_outputs
  local head_status
  (cd "$work" && KELPOD3_DRIVE_D=$drive timeout -k 1 10 "$kelpod3" 2>"$work/stderr" | head -c 100 >/dev/null
   exit "${PIPESTATUS[0]}") || head_status=$?
  ((${head_status:-0} == 0)) || fail "standard output into | head: status $head_status"
  expect_outputs_complete
  [[ ! -s $work/stderr ]] || fail "a note after | head: $(head -c 300 "$work/stderr")"
}

# ---- 9. A drive root near the host's path limit.

# make_areas ROOT: five area directories with a file list under ROOT (made
# from within ROOT, whose full names may be too long for the host).
make_areas() {
  local n
  for n in 1 2 3 4 5; do
    (cd "$1" && mkdir AREA000$n && crlf "FILE$n.ZIP  A file of area $n" >AREA000$n/FILES.BBS)
  done
}

case_long_drive_root() {
  use_small AREAS.BBS
  local n root=$work/root
  for n in 1 2 3 4 5; do area "AREA$n" "Area $n" "D:\\AREA000$n\\"; done >"$work/AREAS.BBS"
  # The same areas under a short root, for what the run writes.
  mkdir -p "$root"
  make_areas "$root"
  drive=$root
  complete_run
  # A root of 4080 characters: the name of a file list under it is longer than
  # the host takes in one path.
  root=$scratch/long
  while ((${#root} < 4080 - 201)); do root+=/$(printf 'd%.0s' {1..200}); done
  root+=/$(printf 'e%.0s' $(seq $((4080 - ${#root} - 1))))
  mkdir -p "$root"
  make_areas "$root"
  drive=$root
  remove_outputs
  run_program >"$work/stdout" 2>"$work/stderr"
  ((run_status == 0)) || fail "a root of ${#root} characters: status $run_status"
  # Every area has the same answer; the expected one is that each existing
  # file list is found.
  local lines
  lines=$(grep -a -c . "$work/KELPOD3.LOG" || true)
  ((lines == 0 || lines == 5)) || fail "areas under a long root answered differently:"$'\n'"$(cat "$work/KELPOD3.LOG")"
  ! grep -aq "File not found" "$work/KELPOD3.LOG" || fail "an existing file list under a long root is not found:"$'\n'"$(cat "$work/KELPOD3.LOG")"
  expect_outputs_complete
}

# Outputs on a drive whose root (nested names of 251 characters, about 5,000
# characters in all) is longer than the host takes in one path: a new area
# file and a request file with old contents are written as under a short root.
case_long_drive_root_outputs() {
  use_small 'D:\AREAS.BBS'
  crlf 'D:\AREAS.BBS' 'D:\AREA.OUT' 'D:\REQ.OUT' >"$work/KELPOD3.CFG"
  outputs=(KELPOD3.LOG)
  local n name root=$work/root
  name=$(printf 'n%.0s' {1..251})
  mkdir -p "$root"
  make_areas "$root"
  for n in 1 2 3 4 5; do area "AREA$n" "Area $n" "D:\\AREA000$n\\"; done >"$root/AREAS.BBS"
  drive=$root
  complete_run
  cp "$root/AREA.OUT" "$root/REQ.OUT" "$work/complete/"
  # The long root, made one directory at a time from within the last one.
  (cd "$scratch" && for n in {1..20}; do mkdir "$name" && cd "$name"; done &&
    cp "$root/AREAS.BBS" . && make_areas . && crlf "old contents" >REQ.OUT)
  drive=$scratch
  for n in {1..20}; do drive+=/$name; done
  remove_outputs
  run_program >"$work/stdout" 2>"$work/stderr"
  ((run_status == 0)) ||
    fail "outputs under a root of ${#drive} characters: status $run_status: $(tail -c 200 "$work/stdout")"
  expect_outputs_complete
  local file
  for file in AREA.OUT REQ.OUT; do
    (cd "$scratch" && for n in {1..20}; do cd "$name"; done && cmp -s "$file" "$work/complete/$file") ||
      fail "$file under the long root differs from the one under a short root"
  done
}

# ---- 10. An output that cannot be opened for want of its device.

case_output_fifo_without_reader() {
  use_small LISTING.BBS
  area GOOD "A good area" "D:\\GOOD\\" >"$work/LISTING.BBS"
  mkdir -p "$work/GOOD"
  crlf "A file list" >"$work/GOOD/FILES.BBS"
  mkfifo "$work/AREA.OUT"
  run_program >"$work/stdout" 2>"$work/stderr"
  ((run_status == 68)) || fail "area file a FIFO without a reader: status $run_status, expected 68"
  ends_with_report "$work/stdout" "Device unavailable" || fail "no report of Device unavailable: $(tail -c 200 "$work/stdout")"
}

case_terminal_device_without_terminal() {
  command -v setsid >/dev/null 2>&1 || skip "needs setsid"
  use_small LISTING.BBS
  crlf LISTING.BBS AREA.OUT 'C:\DEV\TTY' >"$work/KELPOD3.CFG"
  : >"$work/LISTING.BBS"
  # setsid -w: a session of its own, without a controlling terminal.
  run_program setsid -w >"$work/stdout" 2>"$work/stderr"
  ((run_status == 68)) || fail "C:\\DEV\\TTY without a controlling terminal: status $run_status, expected 68"
  ends_with_report "$work/stdout" "Device unavailable" || fail "no report of Device unavailable: $(tail -c 200 "$work/stdout")"
}

declare -F "case_$test_case" >/dev/null || fail "no test case $test_case"
"case_$test_case"
echo "PASS: $test_case"
