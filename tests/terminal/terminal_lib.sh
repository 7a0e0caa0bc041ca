# shellcheck shell=bash
# Shared by the terminal tests and the terminal benchmark (sourced): runs the
# program ($kelpod3, set by the caller) in tmux panes on a private tmux server,
# waits for what a run shows and reads the screen and the terminal's state
# back.
#
# A run lives in its own directory RUN (made by new_run): RUN/work is the
# current directory with KELPOD3.CFG, RUN/drive is drive D: with the listing
# D:\LISTING.BBS and the area directory D:\FILES\A\ holding a usable file list.
# start_run shows the program in a pane of its own; pane_run.sh leaves the
# exit status, the terminal's modes before and after and the run's time in RUN.

terminal_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Exit status that CTest reads as a skipped test.
readonly skip_status=77

require_tmux() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIPPED: tmux is not installed"
    exit "$skip_status"
  fi
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/k3term-XXXXXX")
# The private server's socket lies in the scratch directory, so that it goes
# with it at the end: a socket left by a server that was killed or never
# removed its own does not pile up in tmux's shared directory.
tmux_socket="$scratch/tmux.socket"
runs=0
pane=""
run_dir=""

# tmux on the private server, with no configuration file and a UTF-8 locale so
# that captures hold the glyphs as UTF-8. The listing pipe (fd 7, see
# feed_listing) stays out of tmux, whose server and panes would otherwise hold
# it open for writing.
tm() { LC_ALL=C.UTF-8 tmux -S "$tmux_socket" -f /dev/null "$@" 7>&-; }

# Processes a test started outside the panes' own shells (a program stopped
# or detached from its terminal), ended by their ids should the test fail.
leftover_pids=()

finish_terminal_lib() {
  local pid
  for pid in "${leftover_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap finish_terminal_lib EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -n $pane ]]; then
    echo "---- screen of the pane" >&2
    tm capture-pane -p -t "$pane" >&2 || true
    echo "---- end of the screen" >&2
  fi
  exit 1
}

micros_now() { echo "${EPOCHREALTIME/./}"; }

# wait_until_or_not SECONDS COMMAND [ARG...]: polls COMMAND for at most
# SECONDS (decimals allowed); succeeds when COMMAND did.
wait_until_or_not() {
  local deadline
  deadline=$(($(micros_now) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }')))
  shift
  until "$@"; do
    (($(micros_now) < deadline)) || return 1
    sleep 0.02
  done
}

# wait_until SECONDS WHAT COMMAND [ARG...]: the same, failing the test when
# COMMAND did not succeed in time.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  wait_until_or_not "$seconds" "$@" || fail "no $what within ${seconds}s"
}

crlf() { printf '%s\r\n' "$@"; }

# area TAG DESCRIPTION [DOWNLOAD_PATH]: the five lines of one area.
area() {
  crlf "FileArea $1" "Level           10" "Desc            $2" \
    "DownloadPath    ${3:-D:\\FILES\\A\\}" "EndFileArea"
}

# new_run: a fresh run directory in $run_dir, with an empty listing.
new_run() {
  runs=$((runs + 1))
  run_dir=$scratch/$runs
  mkdir -p "$run_dir/work" "$run_dir/drive/FILES/A"
  crlf 'D:\LISTING.BBS' 'D:\AREAS.OUT' 'D:\REQUEST.OUT' >"$run_dir/work/KELPOD3.CFG"
  crlf "A file list" >"$run_dir/drive/FILES/A/FILES.BBS"
  : >"$run_dir/drive/LISTING.BBS"
}

# start_run COLUMNS ROWS LOCALE [COMMAND...]: shows the run of $run_dir in a
# new pane of that size (default command: the program on the run's tree) and
# records everything the pane's terminal receives in $run_dir/raw.
start_run() {
  prepare_run "$@"
  release_run
}

# prepare_run takes the arguments of start_run and sets up the pane, whose
# run then waits for release_run.
prepare_run() {
  local columns=$1 rows=$2 locale=$3
  shift 3
  [[ $# -gt 0 ]] || set -- "$kelpod3"
  pane=run$runs
  local command
  command=$(printf '%q ' bash "$terminal_lib_dir/pane_run.sh" "$run_dir" \
    env LC_ALL="$locale" KELPOD3_DRIVE_D="$run_dir/drive" "$@")
  tm new-session -d -s "$pane" -x "$columns" -y "$rows" "$command"
  tm pipe-pane -O -t "$pane" "cat >$(printf '%q' "$run_dir/raw")"
}

release_run() { touch "$run_dir/go"; }

run_ended() { [[ -e $run_dir/status ]]; }

# wait_for_end: the program has ended and the pane has shown all of its
# drawing (the status file can come before the pane has read the last bytes).
wait_for_end() {
  wait_until 10 "end of the run" run_ended
  wait_until 5 "end of the drawing in the pane's output" raw_output_complete
}

exit_status() { cat "$run_dir/status"; }

screen() { tm capture-pane -p -t "$pane"; }

# row N: row N of the pane (from 1), without its trailing blanks.
row() { screen | sed -n "${1}p"; }

row_is() { [[ $(row "$1") == "$2" ]]; }

# wait_for_row N TEXT [SECONDS]
wait_for_row() {
  wait_until "${3:-10}" "row $1 reading '$2'" row_is "$1" "$2"
}

expect_row() {
  local actual
  actual=$(row "$1")
  [[ $actual == "$2" ]] || fail "row $1 is '$actual', expected '$2'"
}

# expect_screen: the whole pane against standard input, line by line.
expect_screen() {
  local difference
  if ! difference=$(diff <(cat) <(screen)); then
    fail "the screen differs from the expected one (< expected, > shown):"$'\n'"$difference"
  fi
}

pane_format() { tm display-message -p -t "$pane" "$1"; }

expect_status() {
  local status
  status=$(exit_status)
  [[ $status == "$1" ]] || fail "exit status $status, expected $1"
}

# The end of every drawn run: terminal modes as before, cursor shown, line
# wrap on, the scrolling region the whole pane, no other screen, and nothing
# but glyphs and the drawing's own sequences sent to the terminal.
expect_terminal_restored() {
  cmp -s "$run_dir/stty.before" "$run_dir/stty.after" ||
    fail "terminal modes changed: $(cat "$run_dir/stty.before") -> $(cat "$run_dir/stty.after")"
  local state expected
  state=$(pane_format '#{cursor_flag} #{wrap_flag} #{insert_flag} #{origin_flag} #{alternate_on} #{scroll_region_upper} #{scroll_region_lower}')
  expected="1 1 0 0 0 0 $(($(pane_format '#{pane_height}') - 1))"
  [[ $state == "$expected" ]] ||
    fail "terminal state (cursor wrap insert origin alternate region) is '$state', expected '$expected'"
  expect_clean_output "$1"
}

# expect_clean_output LOCALE: the bytes the pane received hold only the
# drawing's own sequences (cursor moves, attributes reset, wrap and cursor
# switched, clearing) besides CR, LF and BEL, and glyphs: valid UTF-8 without
# control characters, or printable ASCII under another locale.
expect_clean_output() {
  local stripped=$run_dir/raw.stripped
  LC_ALL=C sed -E $'s/\x1b\\[[0-9]+;[0-9]+H//g; s/\x1b\\[(0m|\\?7[hl]|\\?25[hl]|H|2J)//g' \
    "$run_dir/raw" >"$stripped"
  if [[ $1 == *UTF-8* ]]; then
    iconv -f UTF-8 -t UTF-8 "$stripped" >/dev/null 2>&1 ||
      fail "the terminal received bytes that are not UTF-8"
    local controls='[\x{00}-\x{06}\x{08}-\x{09}\x{0b}\x{0c}\x{0e}-\x{1f}\x{7f}-\x{9f}]'
    ! LC_ALL=C.UTF-8 grep -aqP "$controls" "$stripped" ||
      fail "the terminal received control characters:"$'\n'"$(LC_ALL=C.UTF-8 grep -aoP "$controls.{0,8}" "$stripped" | head -3 | od -c)"
  else
    local others
    others=$(LC_ALL=C tr -d '\040-\176\r\n\a' <"$stripped" | wc -c)
    [[ $others -eq 0 ]] || fail "the terminal received $others bytes that are no printable ASCII"
  fi
}

# The last thing a drawn run sends shows the cursor; after a run that a
# signal ended, the shell of the pane reports it on the next line.
raw_output_complete() {
  [[ -f $run_dir/raw ]] || return 1
  local tail pattern=$'\e\\[\\?25h([^\e]*\r\n)?$'
  tail=$(tail -c 300 "$run_dir/raw" && echo .)
  [[ ${tail%.} =~ $pattern ]]
}

# feed_listing: D:\LISTING.BBS becomes a pipe that the test fills while the
# program reads it (write to fd 7), so that a run lasts exactly as long as the
# test wants; end_feed ends the listing.
feed_listing() {
  rm -f "$run_dir/drive/LISTING.BBS"
  mkfifo "$run_dir/drive/LISTING.BBS"
  exec 7<>"$run_dir/drive/LISTING.BBS"
}

end_feed() { exec 7>&-; }

# answer_prompt KEY: presses KEY until the run ends (keys typed during the
# short pause before the prompt's wait are thrown away, as they should be).
answer_prompt() {
  for _ in {1..20}; do
    tm send-keys -t "$pane" "$1"
    wait_until_or_not 0.3 run_ended && return
  done
  fail "the prompt took no key"
}

# progress_row N: the progress line of area N of numbered_areas.
progress_row() { printf '%-14s%s' "AREA$1" "Area $1"; }

# numbered_areas FIRST LAST: areas AREAn with the description "Area n".
numbered_areas() {
  local n
  for ((n = $1; n <= $2; n++)); do area "AREA$n" "Area $n"; done
}

# feed_until_prompt_or_end FIRST: feeds area FIRST, then the next one every
# 20 ms, until the run shows its closing prompt or ends. A signal takes effect
# at the first statement after it arrives, and the program, waiting for the
# listing, comes to one only when an area arrives.
feed_until_prompt_or_end() {
  local n=$1
  until [[ $(screen) == *"Hit any key"* ]] || run_ended; do
    ((n < $1 + 200)) || fail "the run went on for 200 areas"
    numbered_areas "$n" "$n" >&7
    n=$((n + 1))
    sleep 0.02
  done
}
screen_shows() { [[ $(screen) == *"$1"* ]]; }

# The program's process, whose id a test's command wrote in RUN/work/pid, its
# state and the modes of its terminal $pane_tty.
program_pid() { cat "$run_dir/work/pid"; }

process_state() { awk '{ print $3 }' "/proc/$(program_pid)/stat" 2>/dev/null; }
is_stopped() { [[ $(process_state) == T ]]; }
is_running() { [[ -n $(process_state) && $(process_state) != T ]]; }
modes_are() { [[ $(stty -g -F "$pane_tty") == "$1" ]]; }
modes_are_not() { [[ $(stty -g -F "$pane_tty") != "$1" ]]; }
