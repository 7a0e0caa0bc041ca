#!/usr/bin/env bash
# Runs one command on the terminal of a tmux pane for the terminal tests and
# the terminal benchmark, and records what the harness cannot see from outside.
#
#   pane_run.sh DIR COMMAND [ARG...]
#
# Waits for DIR/go, then in DIR/work runs COMMAND with the pane as standard
# input and output and standard error in DIR/stderr. It writes the terminal's
# modes before and after the run (DIR/stty.before, DIR/stty.after), the run's
# process id (DIR/pid), its wall time in microseconds (DIR/micros) and, last,
# its exit status (DIR/status). It then stays, so that the pane keeps showing
# the screen.
dir=$1
shift
# Job control, as in an interactive shell: the command runs as a job of its
# own in the terminal's foreground, and a stop signal from the terminal stops
# it.
set -m
until [[ -e $dir/go ]]; do sleep 0.01; done
cd "$dir/work" || exit 1
stty -g >"$dir/stty.before"
start=${EPOCHREALTIME/./}
# A job that dies of SIGINT makes a shell act on the interrupt too, which
# would end this one; a trap runs instead (the job gets the default action,
# as traps are not inherited).
trap : INT
(
  echo "$BASHPID" >"$dir/pid"
  exec "$@" 2>"$dir/stderr"
)
status=$?
end=${EPOCHREALTIME/./}
stty -g >"$dir/stty.after"
echo $((end - start)) >"$dir/micros"
echo "$status" >"$dir/status.new"
mv "$dir/status.new" "$dir/status"
exec sleep 3600
