#!/usr/bin/env bash
# The closing of a run on a real terminal (tmux panes): whether the closing
# prompt comes, and what ends its wait, when a signal ends the run or comes
# while the prompt waits, and when the closing meets failures of its own.
#
#   closing_test.sh KELPOD3 CASE
#
# CASE is one of the functions named case_* below. Exits 77 (skipped) when
# tmux is not installed, or when a case needs what the machine cannot give
# (it says what).
set -euo pipefail
export LC_ALL=C.UTF-8

kelpod3=$(realpath "$1")
test_case=$2
source "$(dirname "${BASH_SOURCE[0]}")/terminal_lib.sh"
require_tmux

readonly utf8=C.UTF-8
readonly device_error='^Device I/O error in line 0 of module KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}$'
readonly disk_full='^Disk full in line 0 of module KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}$'

# expect_end_by SIGNAL: the run ended by SIGNAL itself, with no prompt on
# the screen and the terminal put back.
expect_end_by() {
  wait_for_end
  expect_status $((128 + $(kill -l "$1")))
  ! screen_shows "Hit any key" || fail "a prompt after SIG$1"
  expect_terminal_restored "$utf8"
}

# A listing fed through a pipe, whose first two areas the run has shown.
start_fed_run() {
  feed_listing
  numbered_areas 1 2 >&7
  start_run 80 25 "$utf8" "$@"
  wait_for_row 5 "$(progress_row 2)"
}

# A polite kill while the area file is a FIFO whose reader never reads (its
# buffer is full): the closing gives the file up after half a second with
# the report of 57, and no prompt waits for a key.
case_polite_kill_with_a_stalled_area_file() {
  local signal
  for signal in TERM HUP USR1; do
    new_run
    mkfifo "$run_dir/drive/AREAS.OUT"
    # This shell holds the FIFO open as its reader that never reads, from
    # before the buffer is filled (whatever its size) until the run is over.
    exec 9<>"$run_dir/drive/AREAS.OUT"
    dd if=/dev/zero of="$run_dir/drive/AREAS.OUT" bs=4096 count=64 oflag=nonblock 2>/dev/null || true
    numbered_areas 1 2 >"$run_dir/drive/LISTING.BBS"
    start_run 80 25 "$utf8"
    # A FIFO takes the bytes of each area at once: the first area stalls.
    wait_until 10 "the title box" screen_shows "KELPOD v"
    sleep 0.3
    ! run_ended || fail "the run did not stall on the area file"
    kill -"$signal" "$(cat "$run_dir/pid")"
    expect_end_by "$signal"
    screen | grep -qE "$device_error" || fail "no report of 57 after SIG$signal"
    exec 9<&-
  done
}

# A polite kill while the area file's file system is full: its close fails
# with 61, reported, and no prompt waits for a key.
case_polite_kill_with_a_full_area_file() {
  new_run
  small=$run_dir/small
  mkdir "$small"
  if ! mount -t tmpfs -o size=64k kelpod3-test "$small" 2>/dev/null; then
    echo "SKIPPED: needs to mount a small tmpfs (root, or a container that allows mounts)"
    exit "$skip_status"
  fi
  # The mount goes before the scratch directory does.
  trap 'umount -l "$small" 2>/dev/null || true; finish_terminal_lib' EXIT
  crlf 'D:\LISTING.BBS' 'E:\AREAS.OUT' 'D:\REQUEST.OUT' >"$run_dir/work/KELPOD3.CFG"
  start_fed_run env KELPOD3_DRIVE_E="$small" "$kelpod3"
  head -c 1M /dev/zero >"$small/filler" 2>/dev/null || true
  kill -TERM "$(cat "$run_dir/pid")"
  feed_until_prompt_or_end 3
  expect_end_by TERM
  screen | grep -qE "$disk_full" || fail "no report of 61"
  end_feed
}

# A signal that ends the run while the closing prompt waits, after a fatal
# report or the break key: the wait ends and the program ends by that signal.
# The break key at the prompt is a key like any other.
case_signal_at_the_prompt() {
  local end signal expected
  for end in fatal:TERM break:HUP fatal:USR2 fatal:INT; do
    signal=${end#*:}
    new_run
    if [[ $end == fatal:* ]]; then
      rm "$run_dir/work/KELPOD3.CFG"
      start_run 80 25 "$utf8"
    else
      start_fed_run
      tm send-keys -t "$pane" C-c
      feed_until_prompt_or_end 3
    fi
    wait_until 10 "the prompt" screen_shows "Hit any key to return to system"
    sleep 0.3
    ! run_ended || fail "the run ended without waiting for a key"
    kill -"$signal" "$(cat "$run_dir/pid")"
    wait_for_end
    expected=$((128 + $(kill -l "$signal")))
    [[ $signal == INT ]] && expected=53
    expect_status "$expected"
    [[ $end == break:* ]] && end_feed
    expect_terminal_restored "$utf8"
  done
}

declare -F "case_$test_case" >/dev/null || fail "no test case $test_case"
"case_$test_case"
echo "PASS: $test_case"
