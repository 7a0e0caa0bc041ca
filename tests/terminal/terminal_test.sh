#!/usr/bin/env bash
# The program on a real terminal: runs it in a tmux pane and reads the screen,
# the terminal's state and the bytes the terminal received back.
#
#   terminal_test.sh KELPOD3 EXAMPLES_DIR VERSION CASE
#
# CASE is one of the functions named case_* below. Exits 77 (skipped) when
# tmux is not installed.
set -euo pipefail
# Captures and the lengths of their rows are UTF-8.
export LC_ALL=C.UTF-8

kelpod3=$(realpath "$1")
examples=$(realpath "$2")
version=$3
test_case=$4
source "$(dirname "${BASH_SOURCE[0]}")/terminal_lib.sh"
require_tmux

readonly utf8=C.UTF-8
bar=$(printf '═%.0s' {1..78})
title=$(printf '%-78s' "        KELPOD v$version Area file converter for file-area listings")
box_utf8=("╔${bar}╗" "║${title}║" "╚${bar}╝")
box_ascii=("+${bar//═/=}+" "|${title}|" "+${bar//═/=}+")

# blank_rows N: N empty rows.
blank_rows() { for ((i = 0; i < $1; i++)); do echo; done; }

# The example tree of the README: D: is examples/bbs.
start_example() {
  new_run
  cp "$examples/KELPOD3.CFG" "$run_dir/work/"
  start_run "$1" "$2" "$utf8" env KELPOD3_DRIVE_D="$examples/bbs" "$kelpod3"
}

example_screen() {
  printf '%s\n' "${box_utf8[@]}"
  echo
  echo "EXACT         Sysop's picks"
  echo " 4 File areas."
}

# The title box, the last area's progress line on row 5 (longer ones before it
# are gone), the count line on row 6 and the cursor below it.
case_example_80x25() {
  start_example 80 25
  wait_for_end
  expect_status 0
  { example_screen; blank_rows 19; } | expect_screen
  [[ $(pane_format '#{cursor_y},#{cursor_x}') == 6,0 ]] || fail "cursor not at row 7, column 1"
  expect_terminal_restored "$utf8"
}

# A larger terminal shows the 80 by 25 screen in its top-left corner.
case_example_100x30() {
  start_example 100 30
  wait_for_end
  expect_status 0
  { example_screen; blank_rows 24; } | expect_screen
  expect_terminal_restored "$utf8"
}

# An area whose description holds LF bytes: each ends a line on the screen, so
# the rows scroll up (the title box goes) and row 25 stays blank.
scrolling_listing() {
  local description="L01" line
  for line in {2..29}; do description+=$'\n'$(printf 'L%02d' "$line"); done
  description+=$'\n'L30$(printf 'x%.0s' {1..71})
  area SCROLL "$description" >"$run_dir/drive/LISTING.BBS"
}

case_scrolling_80x25() {
  new_run
  scrolling_listing
  start_run 80 25 "$utf8"
  wait_for_end
  expect_status 0
  {
    printf 'L%02d\n' {9..29}
    echo "L30$(printf 'x%.0s' {1..71})"
    echo " 1 File areas."
    blank_rows 2
  } | expect_screen
  expect_terminal_restored "$utf8"
}

# A smaller terminal shows the left columns and the rows that end with the
# print position's row.
case_scrolling_60x20() {
  new_run
  scrolling_listing
  start_run 60 20 "$utf8"
  wait_for_end
  expect_status 0
  {
    printf 'L%02d\n' {13..29}
    echo "L30$(printf 'x%.0s' {1..57})"
    echo " 1 File areas."
    echo
  } | expect_screen
  [[ $(pane_format '#{cursor_y},#{cursor_x}') == 19,0 ]] || fail "cursor not on the last row"
  expect_terminal_restored "$utf8"
}

# Every byte that a description can carry to the screen as a glyph: the
# control bytes without a console action, then 32 to 255 in rows of 80.
glyph_listing() {
  local description="" byte hex glyph
  for byte in 1 2 3 4 5 6 8 {14..25} 27 {32..255}; do
    printf -v hex %02x "$byte"
    printf -v glyph '%b' "\\x$hex"
    description+=$glyph
    ((byte != 27 && byte % 80 != 31)) || description+=$'\n'
  done
  area GLYPHS "$description" >"$run_dir/drive/LISTING.BBS"
}

case_glyphs_utf8() {
  new_run
  glyph_listing
  start_run 80 25 "$utf8"
  wait_for_end
  expect_status 0
  {
    printf '%s\n' "${box_utf8[@]}"
    echo
    echo "GLYPHS"
    echo "☺☻♥♦♣♠◘♫☼►◄↕‼¶§▬↨↑↓←"
    echo ' !"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmno'
    echo "pqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    echo "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"$'\u00a0'
    echo " 1 File areas."
    blank_rows 15
  } | expect_screen
  # Every glyph takes one cell of the terminal (the width the pane gives it).
  local number=0 line
  while IFS= read -r line; do
    number=$((number + 1))
    [[ $(printf '%s' "$line" | wc -L) -eq ${#line} ]] || fail "row $number holds a wide glyph"
  done < <(screen)
  expect_terminal_restored "$utf8"
}

# Under a locale that is not UTF-8 every glyph is one plain ASCII character.
case_glyphs_c_locale() {
  new_run
  glyph_listing
  start_run 80 25 C
  wait_for_end
  expect_status 0
  {
    printf '%s\n' "${box_ascii[@]}"
    echo
    echo "GLYPHS"
    echo "oo****#?*><|!??-|^v<"
    echo ' !"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmno'
    echo "pqrstuvwxyz{|}~?CueaaaaceeeiiiAAE??ooouuyOU????faiounNao?--??!<>###|++++++|+++++"
    echo "++++-++++++++=+++++++++++++#####????????????????=?><??/~o..?n2#"
    echo " 1 File areas."
    blank_rows 15
  } | expect_screen
  expect_terminal_restored C
}

# Escape sequences, backspace, bell, DEL and a C1 byte in a tag and a
# description are drawn as glyphs: the screen keeps the model's layout and the
# pane's title does not change.
case_control_bytes() {
  new_run
  area $'X\e[2J\b\e]2;PWNED\aY\x7f\x9bZ' $'A\e[1;31mB\bC' >"$run_dir/drive/LISTING.BBS"
  prepare_run 80 25 "$utf8"
  local title_before
  title_before=$(pane_format '#{pane_title}')
  release_run
  wait_for_end
  expect_status 0
  {
    printf '%s\n' "${box_utf8[@]}"
    echo
    echo "X←[2J◘←]2;PWNEDY⌂¢Z"
    echo "              A←[1;31mB◘C"
    echo " 1 File areas."
    blank_rows 18
  } | expect_screen
  [[ $(pane_format '#{pane_title}') == "$title_before" ]] || fail "the pane's title changed"
  expect_terminal_restored "$utf8"
}

# What the terminal showed before the run stays in its scrollback, also when
# the terminal wipes the screen on a clear (scroll-on-clear off).
case_scrollback_kept() {
  start_example_after 'printf "earlier %s\n" {1..10}'
  tm set-option -p -t "$pane" scroll-on-clear off
  release_run
  wait_for_end
  expect_status 0
  { example_screen; blank_rows 19; } | expect_screen
  local history
  history=$(tm capture-pane -p -t "$pane" -S - -E -1)
  [[ $history == *"$(printf 'earlier %s\n' {1..10})"* ]] ||
    fail "the earlier lines are not in the scrollback: $history"
  expect_terminal_restored "$utf8"
}

# A description that moves the print position back to row 1 (byte 11): the
# count line is written over the title box, and the shell's prompt comes
# below every row of the screen's text, not onto it.
case_cursor_below_the_text() {
  new_run
  area UP $'Moved up\v' >"$run_dir/drive/LISTING.BBS"
  start_run 80 25 "$utf8"
  wait_for_end
  expect_status 0
  expect_row 5 "UP            Moved up"
  [[ $(pane_format '#{cursor_y},#{cursor_x}') == 5,0 ]] ||
    fail "cursor at $(pane_format '#{cursor_y},#{cursor_x}') (from 0), not at row 6, column 1"
  expect_terminal_restored "$utf8"
}

# start_example_after SHELL_COMMAND: as start_example, with SHELL_COMMAND run
# in the pane before the program; the run waits for release_run.
start_example_after() {
  new_run
  cp "$examples/KELPOD3.CFG" "$run_dir/work/"
  # shellcheck disable=SC2016
  prepare_run 80 25 "$utf8" env KELPOD3_DRIVE_D="$examples/bbs" bash -c "$1"'; exec "$0"' "$kelpod3"
}

# A terminal that cannot move its cursor gets the text as the redirected
# output lays it out, each byte as its glyph, and not one escape sequence.
case_dumb_terminal() {
  new_run
  cp "$examples/KELPOD3.CFG" "$run_dir/work/"
  start_run 80 25 "$utf8" env TERM=dumb KELPOD3_DRIVE_D="$examples/bbs" "$kelpod3"
  wait_until 10 "end of the run" run_ended
  local progress
  wait_for_row 8 " 4 File areas."
  expect_status 0
  {
    printf '%s\n' "${box_utf8[@]}"
    for progress in "UTILS         Utilities for DOS, OS/2 and Linux" \
      "PROGRAMMING   Compilers, editors and libraries" "GAMES         Shareware games" \
      "EXACT         Sysop's picks"; do
      echo "$progress"
    done
    echo " 4 File areas."
    blank_rows 17
  } | expect_screen
  ! LC_ALL=C grep -q $'\e' "$run_dir/raw" || fail "the dumb terminal received an escape sequence"
  cmp -s "$run_dir/stty.before" "$run_dir/stty.after" ||
    fail "terminal modes changed: $(cat "$run_dir/stty.before") -> $(cat "$run_dir/stty.after")"
}

readonly report_pattern='^File not found in line 0 of module KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}$'

# A fatal report on a terminal: the prompt waits for one key, which does not
# show, and the status is the error's number.
case_fatal_report_prompt() {
  new_run
  rm "$run_dir/work/KELPOD3.CFG"
  start_run 80 25 "$utf8"
  wait_for_row 7 "Hit any key to return to system"
  [[ $(row 5) =~ $report_pattern ]] || fail "row 5 is no report: $(row 5)"
  expect_row 6 ""
  sleep 0.3
  ! run_ended || fail "the run ended without waiting for a key"
  answer_prompt q
  wait_for_end
  expect_status 53
  ! screen | grep -q q || fail "the key answering the prompt shows on the screen"
  [[ $(pane_format '#{cursor_y},#{cursor_x}') == 7,0 ]] || fail "cursor not below the prompt"
  expect_terminal_restored "$utf8"
}

# With standard input not a terminal nobody can answer: no prompt, no wait.
case_fatal_report_no_prompt() {
  new_run
  rm "$run_dir/work/KELPOD3.CFG"
  start_run 80 25 "$utf8" bash -c 'exec "$0" </dev/null' "$kelpod3"
  wait_for_end
  expect_status 53
  [[ $(row 5) =~ $report_pattern ]] || fail "row 5 is no report: $(row 5)"
  { printf '%s\n' "${box_utf8[@]}"; echo; row 5; blank_rows 20; } | expect_screen
  expect_terminal_restored "$utf8"
}

# Ctrl+C during a long run: "*Break*" after the text of the current line
# (the progress line ends in column 78, so it wraps), the prompt on the next
# line, one key, status 130.
case_break_key() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_run 80 25 "$utf8"
  wait_for_row 5 "$(progress_row 3)"
  tm send-keys -t "$pane" C-c
  feed_until_prompt_or_end 4
  wait_for_row 7 "Hit any key to return to system"
  ! run_ended || fail "the run ended without waiting for a key"
  [[ $(row 5) =~ ^AREA([0-9]+)\ +Area\ ([0-9]+)\ +\*B$ && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]] ||
    fail "row 5 is no progress line followed by *B: $(row 5)"
  expect_row 6 "reak*"
  answer_prompt Space
  wait_for_end
  expect_status 130
  end_feed
  expect_terminal_restored "$utf8"
}

# SIGTERM ends the run like the break key, without a prompt, and then the
# program by SIGTERM: status 143.
case_terminate_signal() {
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  start_run 80 25 "$utf8"
  wait_for_row 5 "$(progress_row 2)"
  kill -TERM "$(cat "$run_dir/pid")"
  feed_until_prompt_or_end 3
  wait_for_end
  expect_status 143
  expect_row 6 "reak*"
  ! screen | grep -q "Hit any key" || fail "a prompt after SIGTERM"
  # The program ended by SIGTERM itself: the shell says so below the screen.
  expect_row 7 "Terminated"
  end_feed
  expect_terminal_restored "$utf8"
}

# A shell loop over three BBS directories, broken with Ctrl+C during the first
# run: after the prompt the program ends by SIGINT itself, so the shell stops
# the loop as for any other command, and the other two runs never start.
case_break_stops_a_shell_loop() {
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  mkdir -p "$run_dir/work/a" "$run_dir/work/b" "$run_dir/work/c"
  mv "$run_dir/work/KELPOD3.CFG" "$run_dir/work/a/"
  local d
  for d in b c; do
    crlf LISTING.BBS AREAS.OUT REQUEST.OUT >"$run_dir/work/$d/KELPOD3.CFG"
    : >"$run_dir/work/$d/LISTING.BBS"
  done
  # shellcheck disable=SC2016
  start_run 80 25 "$utf8" bash -c 'for d in a b c; do (cd "$d" && "$1"); echo "after $d"; done' \
    loop "$kelpod3"
  wait_for_row 5 "$(progress_row 2)"
  tm send-keys -t "$pane" C-c
  feed_until_prompt_or_end 3
  wait_for_row 7 "Hit any key to return to system"
  answer_prompt Space
  wait_until 10 "end of the loop" run_ended
  expect_status 130
  end_feed
  [[ -e $run_dir/work/a/KELPOD3.LOG ]] || fail "the first run did not open its log"
  for d in b c; do
    [[ ! -e $run_dir/work/$d/KELPOD3.LOG ]] || fail "the loop went on to $d after the break"
  done
  ! screen | grep -q "after a" || fail "the loop went on after the break"
}

# pause_after_area N: presses Ctrl+S while the run waits for the area after
# N, gives it more areas and checks that it holds with the cursor hidden.
pause_after_area() {
  wait_for_row 5 "$(progress_row "$1")"
  tm send-keys -t "$pane" C-s
  sleep 0.3
  numbered_areas $(($1 + 1)) 10 >&7
  end_feed
  sleep 0.5
  ! run_ended || fail "the run did not hold after the pause key"
  expect_row 5 "$(progress_row "$1")"
  [[ $(pane_format '#{cursor_flag}') == 0 ]] || fail "the cursor shows during the run"
}

expect_run_of_ten_areas() {
  wait_for_end
  expect_status 0
  expect_row 5 "$(progress_row 10)"
  expect_row 6 " 10 File areas."
  expect_terminal_restored "$utf8"
}

# Ctrl+S holds the run; the next other key, which does not show, resumes it.
case_pause_key() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_run 80 25 "$utf8"
  pause_after_area 3
  tm send-keys -t "$pane" x
  expect_run_of_ten_areas
  ! screen | grep -q x || fail "the key that ended the pause shows on the screen"
}

# A paused run says so on the last row while it holds; once it goes on the
# row is the screen's again, while the run still runs.
case_pause_shown_and_gone() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_run 80 25 "$utf8"
  wait_for_row 5 "$(progress_row 3)"
  tm send-keys -t "$pane" C-s
  # The program takes the key at its next statement, once an area comes.
  sleep 0.3
  numbered_areas 4 4 >&7
  wait_for_row 25 "-- Paused: press any key to go on --"
  expect_row 5 "$(progress_row 3)"
  tm send-keys -t "$pane" x
  wait_for_row 5 "$(progress_row 4)"
  expect_row 25 ""
  ! run_ended || fail "the run ended before the rest of its listing"
  numbered_areas 5 10 >&7
  end_feed
  expect_run_of_ten_areas
}

# Ctrl+C during a pause ends only the pause.
case_break_during_pause() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_run 80 25 "$utf8"
  pause_after_area 3
  tm send-keys -t "$pane" C-c
  expect_run_of_ten_areas
}

# Ctrl+Z is an ordinary key during the run: the run goes on and does not stop
# with the terminal left in key mode and its cursor hidden.
case_suspend_key() {
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  start_run 80 25 "$utf8"
  wait_for_row 5 "$(progress_row 2)"
  tm send-keys -t "$pane" C-z
  sleep 0.3
  numbered_areas 3 10 >&7
  end_feed
  expect_run_of_ten_areas
}

# Ctrl+P copies what the screen shows from then on to standard error.
case_printer_echo() {
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  start_run 80 25 "$utf8"
  wait_for_row 5 "$(progress_row 2)"
  tm send-keys -t "$pane" C-p
  sleep 0.3
  numbered_areas 3 4 >&7
  end_feed
  wait_for_end
  expect_status 0
  local expected
  expected=$(printf '%-77s %-77s \r\n 4 File areas.\r\n' "$(progress_row 3)" "$(progress_row 4)")
  [[ $(cat "$run_dir/stderr") == "$expected" ]] ||
    fail "standard error holds '$(cat -A "$run_dir/stderr")'"
  expect_terminal_restored "$utf8"
}

# Signals that end the process by default end the run like SIGTERM: no
# prompt, every output written, the terminal put back, then the program ends
# by that signal.
case_other_ending_signals() {
  local signal status
  for signal in QUIT USR1 ALRM XCPU; do
    new_run
    feed_listing
    numbered_areas 1 2 >&7
    start_run 80 25 "$utf8"
    wait_for_row 5 "$(progress_row 2)"
    kill -"$signal" "$(cat "$run_dir/pid")"
    feed_until_prompt_or_end 3
    wait_for_end
    status=$((128 + $(kill -l "$signal")))
    expect_status "$status"
    expect_row 6 "reak*"
    ! screen | grep -q "Hit any key" || fail "a prompt after SIG$signal"
    end_feed
    [[ $(tail -c 2 "$run_dir/drive/AREAS.OUT" | od -An -c | tr -d ' ') == '\r\n' ]] ||
      fail "the area file lost its buffered end after SIG$signal"
    expect_terminal_restored "$utf8"
  done
}

# Standard error on the terminal that shows the screen: Ctrl+P echoes
# nothing there, and the notes after the run say so and how to echo to a file.
case_printer_echo_on_the_screen_terminal() {
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  # shellcheck disable=SC2016
  start_run 80 25 "$utf8" bash -c 'exec "$0" 2>&1' "$kelpod3"
  wait_for_row 5 "$(progress_row 2)"
  tm send-keys -t "$pane" C-p
  sleep 0.3
  numbered_areas 3 3 >&7
  tm send-keys -t "$pane" C-p
  sleep 0.3
  numbered_areas 4 4 >&7
  end_feed
  wait_until 10 "end of the run" run_ended
  expect_status 0
  {
    printf '%s\n' "${box_utf8[@]}"
    echo
    progress_row 4
    echo
    echo " 4 File areas."
    echo "kelpod3: Ctrl+P echoed nothing: standard error is the terminal of the screen"
    echo "kelpod3: to echo the screen to a file, give standard error a file: 2>echo.txt"
    blank_rows 17
  } | expect_screen
}

# Standard error on the terminal: a run that logged areas says, last, how
# many and where the log is.
case_logged_areas_note() {
  new_run
  cp "$examples/KELPOD3.CFG" "$run_dir/work/"
  # shellcheck disable=SC2016
  start_run 80 25 "$utf8" env KELPOD3_DRIVE_D="$examples/bbs" bash -c 'exec "$0" 2>&1' "$kelpod3"
  wait_until 10 "end of the run" run_ended
  expect_status 0
  {
    example_screen
    echo "kelpod3: 4 areas were logged in $run_dir/work/KELPOD3.LOG"
    blank_rows 18
  } | expect_screen
}

# An interactive shell in a pane of its own, in the run's directory, with
# the run's drive D: and job control; $pane_tty is its terminal.
start_shell() {
  pane=shell$runs
  tm new-session -d -s "$pane" -x 80 -y 25 \
    "cd $(printf '%q' "$run_dir/work") && exec env -i PATH=\"\$PATH\" TERM=screen LC_ALL=$utf8 HOME=$(printf '%q' "$run_dir") PS1='$ ' HISTFILE=/dev/null KELPOD3_DRIVE_D=$(printf '%q' "$run_dir/drive") bash --norc --noprofile -i"
  wait_for_row 1 '$'
  pane_tty=$(pane_format '#{pane_tty}')
}

# run_in_shell [ASSIGNMENT]: the program, as a job of the shell, with the
# environment ASSIGNMENT (TERM=dumb, say); its process id in pid. When the
# job stops, the shell goes on with its next command, which writes the job's
# status then (128 + the signal) in stopped.
run_in_shell() {
  tm send-keys -t "$pane" "${1:-} bash -c 'echo \$\$ >pid; exec \"\$0\"' $(printf '%q' "$kelpod3"); echo \$? >stopped" Enter
  wait_until 5 "the program's start" test -s "$run_dir/work/pid"
  leftover_pids+=("$(program_pid)")
}


# stop_and_continue SIGNAL: the run is stopped by SIGNAL from outside and
# continued by the shell's fg; while it is stopped the shell has its modes
# back, after fg the run has its own again and draws its whole screen anew.
stop_and_continue() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_shell
  local before
  before=$(stty -g -F "$pane_tty")
  run_in_shell
  wait_for_row 5 "$(progress_row 3)"
  kill -"$1" "$(program_pid)"
  wait_until 5 "the program stopped" is_stopped
  wait_until 5 "the shell's modes while the program is stopped" modes_are "$before"
  [[ $(pane_format '#{wrap_flag}') == 1 ]] || fail "line wrap off while the program is stopped"
  if [[ $1 == TSTP ]]; then
    [[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "the cursor hidden while the program is stopped"
  fi
  wait_until 5 "the shell's report of the stop" test -s "$run_dir/work/stopped"
  [[ $(cat "$run_dir/work/stopped") == $((128 + $(kill -l "$1"))) ]] ||
    fail "the job stopped with $(cat "$run_dir/work/stopped")"
  # fg's status is the job's when it ends.
  tm send-keys -t "$pane" 'fg; echo $? >status' Enter
  wait_until 5 "the program running again" is_running
  wait_until 5 "the program's modes again" modes_are_not "$before"
  stty -a -F "$pane_tty" | grep -qw -- -echo || fail "echo on after the continue"
  stty -a -F "$pane_tty" | grep -qw -- -icanon || fail "line mode on after the continue"
  wait_for_row 1 "${box_utf8[0]}"
  expect_row 5 "$(progress_row 3)"
  [[ $(pane_format '#{cursor_flag}') == 0 ]] || fail "the cursor shows during the run"
  tm send-keys -t "$pane" typed
  numbered_areas 4 10 >&7
  end_feed
  wait_until 10 "end of the run" test -e "$run_dir/work/status"
  [[ $(cat "$run_dir/work/status") == 0 ]] || fail "the program ended with $(cat "$run_dir/work/status")"
  {
    printf '%s\n' "${box_utf8[@]}"
    echo
    progress_row 10
    echo
    echo " 10 File areas."
  } | diff - <(screen | head -6) >/dev/null || fail "the final screen is not the run's"
  ! screen | grep -q typed || fail "keys typed during the run show"
  wait_until 5 "the shell's modes after the run" modes_are "$before"
  [[ $(pane_format '#{cursor_flag} #{wrap_flag}') == "1 1" ]] || fail "cursor or wrap off after the run"
}

case_stop_and_continue() { stop_and_continue STOP; }

# On a dumb terminal only the key mode is the run's: it is the shell's while
# the program is stopped and the program's again after fg.
case_dumb_terminal_stop_and_continue() {
  new_run
  feed_listing
  numbered_areas 1 3 >&7
  start_shell
  local before
  before=$(stty -g -F "$pane_tty")
  run_in_shell TERM=dumb
  wait_until 10 "the third area" screen_shows "$(progress_row 3)"
  kill -TSTP "$(program_pid)"
  wait_until 5 "the program stopped" is_stopped
  wait_until 5 "the shell's modes while the program is stopped" modes_are "$before"
  tm send-keys -t "$pane" 'fg; echo $? >status' Enter
  wait_until 5 "the program running again" is_running
  wait_until 5 "the program's modes again" modes_are_not "$before"
  stty -a -F "$pane_tty" | grep -qw -- -echo || fail "echo on after the continue"
  numbered_areas 4 10 >&7
  end_feed
  wait_until 10 "end of the run" test -e "$run_dir/work/status"
  [[ $(cat "$run_dir/work/status") == 0 ]] || fail "the program ended with $(cat "$run_dir/work/status")"
  screen_shows " 10 File areas." || fail "no count line"
  wait_until 5 "the shell's modes after the run" modes_are "$before"
}
case_terminal_stop_and_continue() { stop_and_continue TSTP; }

# The closing prompt of a run without a controlling terminal (setsid) whose
# terminal goes away: the wait for a key ends, and so does the program.
case_prompt_outlives_no_terminal() {
  new_run
  rm "$run_dir/work/KELPOD3.CFG"
  # shellcheck disable=SC2016
  start_run 80 25 "$utf8" setsid -w bash -c 'echo $$ >pid.detached; exec "$0"' "$kelpod3"
  wait_for_row 7 "Hit any key to return to system"
  local pid
  pid=$(cat "$run_dir/work/pid.detached")
  leftover_pids+=("$pid")
  tm kill-session -t "$pane"
  pane=""
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  wait_until 10 "the program's end after its terminal went away" gone
}

# The modes of the pane's terminal now.
pane_modes() { stty -g -F "$(pane_format '#{pane_tty}')"; }

# The program's own exit status, written by the pane's command in k3.status.
program_ended() { [[ -e $run_dir/work/k3.status ]]; }

# With standard output a pipe the terminal is not the program's: a pager that
# reads the output keeps the modes it set, even when the program ends while
# the pager still runs, and after the pager the modes are as before the run.
case_pager_keeps_its_modes() {
  if ! command -v less >/dev/null 2>&1; then
    echo "SKIPPED: less is not installed"
    exit "$skip_status"
  fi
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  # shellcheck disable=SC2016
  start_run 80 25 "$utf8" env LESSHISTFILE=- bash -c \
    '{ "$1"; echo $? >k3.status; } | less' pager "$kelpod3"
  local before pager_modes
  wait_until 5 "the pane's shell" test -s "$run_dir/stty.before"
  before=$(cat "$run_dir/stty.before")
  pager_modes_set() { [[ $(pane_modes) != "$before" ]]; }
  wait_until 10 "the pager's modes" pager_modes_set
  sleep 0.3
  pager_modes=$(pane_modes)
  numbered_areas 3 4 >&7
  end_feed
  wait_until 10 "the end of the program" program_ended
  [[ $(cat "$run_dir/work/k3.status") == 0 ]] || fail "the program ended with $(cat "$run_dir/work/k3.status")"
  sleep 0.3
  [[ $(pane_modes) == "$pager_modes" ]] ||
    fail "the program changed the pager's modes: $pager_modes -> $(pane_modes)"
  [[ -s $run_dir/stderr ]] && fail "standard error holds '$(cat -A "$run_dir/stderr")'"
  tm send-keys -t "$pane" q
  wait_until 10 "end of the pager" run_ended
  cmp -s "$run_dir/stty.before" "$run_dir/stty.after" ||
    fail "terminal modes changed: $(cat "$run_dir/stty.before") -> $(cat "$run_dir/stty.after")"
}

# Ctrl+C breaks a run whose output is piped: the program ends by SIGINT
# (status 130) and never touched the terminal's modes.
case_break_key_with_piped_output() {
  new_run
  feed_listing
  numbered_areas 1 2 >&7
  # shellcheck disable=SC2016
  start_run 80 25 "$utf8" bash -c \
    'trap : INT; "$1" | cat >/dev/null; echo "${PIPESTATUS[0]}" >k3.status' piped "$kelpod3"
  wait_until 5 "the pane's shell" test -s "$run_dir/stty.before"
  sleep 0.3
  [[ $(pane_modes) == "$(cat "$run_dir/stty.before")" ]] ||
    fail "the terminal's modes changed during a piped run"
  tm send-keys -t "$pane" C-c
  local n=3
  until program_ended; do
    ((n < 200)) || fail "the run went on for 200 areas after Ctrl+C"
    numbered_areas "$n" "$n" >&7
    n=$((n + 1))
    sleep 0.02
  done
  end_feed
  wait_until 10 "end of the run" run_ended
  [[ $(cat "$run_dir/work/k3.status") == 130 ]] ||
    fail "the program ended with $(cat "$run_dir/work/k3.status"), expected 130"
  cmp -s "$run_dir/stty.before" "$run_dir/stty.after" ||
    fail "terminal modes changed: $(cat "$run_dir/stty.before") -> $(cat "$run_dir/stty.after")"
}

declare -F "case_$test_case" >/dev/null || fail "no test case $test_case"
"case_$test_case"
echo "PASS: $test_case"
