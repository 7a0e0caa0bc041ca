#!/usr/bin/env bash
# The program's stops and continues on a real terminal: runs it in a tmux
# pane under a supervisor that stops and continues it with signals, as a job
# manager pauses and resumes a job, and reads the process's state, the
# terminal's modes and the screen back.
#
#   stop_test.sh KELPOD3 CASE
#
# CASE is one of the functions named case_* below. Exits 77 (skipped) when
# tmux or perl is not installed.
set -euo pipefail
# Captures and the lengths of their rows are UTF-8.
export LC_ALL=C.UTF-8

kelpod3=$(realpath "$1")
test_case=$2
source "$(dirname "${BASH_SOURCE[0]}")/terminal_lib.sh"
require_tmux
if ! command -v perl >/dev/null 2>&1; then
  echo "SKIPPED: perl is not installed"
  exit "$skip_status"
fi

readonly utf8=C.UTF-8
top_row="╔$(printf '═%.0s' {1..78})╗"

# The supervisor: the program is its child in the terminal's foreground job,
# started with the signals named in its first argument (comma-separated, or
# "-") ignored; its process id goes to pid. The supervisor waits for the end
# alone: a stop of the program changes nothing for it or for the shell, so
# nobody takes the terminal from the program while it is stopped.
# shellcheck disable=SC2016
supervisor='my $ignored = shift;
my $child = fork // die "fork: $!";
if ($child == 0) {
  $SIG{$_} = "IGNORE" for grep { $_ ne "-" } split /,/, $ignored;
  open my $pid, ">", "pid" or die "pid: $!";
  print $pid "$$\n";
  close $pid;
  exec @ARGV or die "exec: $!";
}
waitpid($child, 0);
exit($? & 127 ? 128 + ($? & 127) : $? >> 8);'

# start_supervised TERM IGNORED: a run of three areas so far (more to come
# through feed_listing) on an 80 by 25 pane whose terminal is $pane_tty, its
# modes before the run in $before.
start_supervised() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_run 80 25 "$utf8" env TERM="$1" perl -e "$supervisor" "$2" "$kelpod3"
  wait_until 5 "the program's start" test -s "$run_dir/work/pid"
  leftover_pids+=("$(program_pid)")
  wait_until 10 "the third area" screen_shows "$(progress_row 3)"
  pane_tty=$(pane_format '#{pane_tty}')
  before=$(cat "$run_dir/stty.before")
}

# The run's own key mode: no line mode, no echo.
in_key_mode() {
  local modes
  modes=$(stty -a -F "$pane_tty")
  [[ $modes == *" -icanon "* && $modes == *" -echo "* ]]
}

# send_signals SIGNAL...: each signal to the program, back to back.
send_signals() {
  local signal
  for signal in "$@"; do kill -"$signal" "$(program_pid)"; done
}

# expect_going_on WHAT: the program runs on, in its key mode, for longer than
# the follower of the stops takes to look (30 ms drawn, 100 ms on a dumb
# terminal).
expect_going_on() {
  sleep 0.4
  is_running || fail "the program is stopped after $1"
  in_key_mode || fail "the terminal is not in the run's key mode after $1"
}

# expect_stopped_then_continued: the program stopped with the terminal's
# modes as before the run; a garbled terminal meanwhile (other modes, a
# cleared screen) and a continue: the run's key mode is set again and, on a
# drawn screen, the whole screen drawn anew.
expect_stopped_then_continued() {
  wait_until 5 "the program stopped" is_stopped
  wait_until 5 "the modes of before the run while the program is stopped" modes_are "$before"
  stty sane -F "$pane_tty"
  printf '\e[2J\e[H' >"$pane_tty"
  send_signals CONT
  wait_until 5 "the program running again" is_running
  wait_until 5 "the run's key mode again" in_key_mode
  if [[ $1 == drawn ]]; then wait_for_row 1 "$top_row" 5; fi
}

# end_of_ten_areas DRAWN: the rest of the listing, the normal end, and the
# terminal as before the run.
end_of_ten_areas() {
  numbered_areas 4 10 >&7
  end_feed
  if [[ $1 == drawn ]]; then
    wait_for_end
    expect_terminal_restored "$utf8"
  else
    wait_until 10 "end of the run" run_ended
    cmp -s "$run_dir/stty.before" "$run_dir/stty.after" || fail "terminal modes changed"
  fi
  expect_status 0
  screen_shows " 10 File areas." || fail "no count line"
}

# A stop and a continue close together: the continue wins, whatever the gap,
# and the run goes on to its normal end.
quick_stops_and_continues() {
  local gap
  for gap in 0 0 0.001 0.005 0.005 0.01 0.02; do
    send_signals TSTP
    [[ $gap == 0 ]] || sleep "$gap"
    send_signals CONT
    expect_going_on "TSTP, ${gap}s, CONT"
  done
}

case_quick_stop_and_continue() {
  start_supervised screen -
  quick_stops_and_continues
  [[ $(row 1) == "$top_row" ]] || fail "the screen is not the run's"
  end_of_ten_areas drawn
}

case_dumb_terminal_quick_stop_and_continue() {
  start_supervised dumb -
  quick_stops_and_continues
  end_of_ten_areas dumb
}

# Several stops and continues back to back: the later kind decides.
case_later_of_stops_and_continues_decides() {
  start_supervised screen -
  send_signals TSTP CONT TSTP
  expect_stopped_then_continued drawn
  send_signals CONT TSTP
  expect_stopped_then_continued drawn
  send_signals TSTP CONT TSTP CONT
  expect_going_on "TSTP, CONT, TSTP, CONT"
  send_signals CONT CONT
  expect_going_on "CONT, CONT"
  end_of_ten_areas drawn
}

# A program started with SIGCONT ignored still sets its modes again and draws
# its screen anew after a continue: after a stop nobody can catch (SIGSTOP)
# and after one it followed (SIGTSTP), on a drawn screen and a dumb terminal.
case_continue_followed_when_started_ignored() {
  local term kind
  for term in screen dumb; do
    kind=$([[ $term == dumb ]] && echo dumb || echo drawn)
    start_supervised "$term" CONT
    send_signals STOP
    wait_until 5 "the program stopped" is_stopped
    stty sane -F "$pane_tty"
    printf '\e[2J\e[H' >"$pane_tty"
    send_signals CONT
    wait_until 5 "the program running again" is_running
    wait_until 5 "the run's key mode again after SIGSTOP" in_key_mode
    if [[ $kind == drawn ]]; then wait_for_row 1 "$top_row" 5; fi
    send_signals TSTP
    expect_stopped_then_continued "$kind"
    end_of_ten_areas "$kind"
  done
}

declare -F "case_$test_case" >/dev/null || fail "no test case $test_case"
"case_$test_case"
echo "PASS: $test_case"
