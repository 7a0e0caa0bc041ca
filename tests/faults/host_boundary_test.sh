#!/usr/bin/env bash
# The built program at the boundary to its host's names: a new output reached
# by a second name, a working directory that was removed, directories that
# can be searched but not read, and control bytes in the names and values
# that the notes quote.
#
#   host_boundary_test.sh KELPOD3 CASE
#
# CASE is one of the functions named case_* below. Every run has a time limit
# of its own. A case exits 77 (skipped) when a right it needs is missing, and
# says why.
set -euo pipefail
export LC_ALL=C

kelpod3=$(realpath "$1")
test_case=$2
# shellcheck source=../terminal/terminal_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../terminal/terminal_lib.sh"
trap finish_terminal_lib EXIT

skip() {
  echo "SKIPPED: $*"
  exit "$skip_status"
}

readonly report_pattern=' in line 0 of module KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}'$'\r''$'

# ends_with_report FILE MESSAGE: FILE (a run's standard output) ends with the
# fatal report of MESSAGE.
ends_with_report() {
  [[ $(tail -n 1 "$1") =~ ^$2$report_pattern ]]
}

# run_in DIRECTORY [ENV=VALUE...]: the program in DIRECTORY with only the
# variables given (and PATH), standard output and error in $scratch/stdout
# and $scratch/stderr; run_status is its status.
run_in() {
  local directory=$1
  shift
  run_status=0
  (cd "$directory" && exec env -i PATH="$PATH" "$@" timeout -k 1 10 "$kelpod3") \
    >"$scratch/stdout" 2>"$scratch/stderr" || run_status=$?
}

# ---- 1. A new output never gets a second channel under another name.

# good_area_tree ROOT LISTING: the listing LISTING (a host path) of one good
# area, D:\GOOD\ below ROOT.
good_area_tree() {
  mkdir -p "$1/GOOD" "$(dirname "$2")"
  area GOOD "A good area" 'D:\GOOD\' >"$2"
  crlf "FILE.ZIP  A file" >"$1/GOOD/FILES.BBS"
}

# Each line: the listing's name and its host path below the drives' root, the
# area file's name, the request file's name, and the directory of the run
# below the root. The listing lies below the directory of the second name, so
# that the run remembers that directory's names from before the first name
# created the file: the same new file by two drives, through a symbolic link
# LNK to its directory SUB, as the log of the run, and by drive C: and a
# mapped drive.
readonly second_names=(
  'E:\X\AREAS.BBS|X/AREAS.BBS|D:\OUT.TXT|E:\OUT.TXT|.'
  'D:\LNK\X\AREAS.BBS|SUB/X/AREAS.BBS|D:\SUB\OUT.TXT|D:\LNK\OUT.TXT|.'
  'X\AREAS.BBS|RUN/X/AREAS.BBS|D:\RUN\KELPOD3.LOG|REQ.OUT|RUN'
  'X\AREAS.BBS|X/AREAS.BBS|D:\OUT.TXT|OUT.TXT|.'
)

case_new_output_by_second_name() {
  local entry listing listing_path area_file request_file run_directory root faults="" n=0
  for entry in "${second_names[@]}"; do
    IFS='|' read -r listing listing_path area_file request_file run_directory <<<"$entry"
    n=$((n + 1))
    root=$scratch/second$n
    mkdir -p "$root/SUB" "$root/RUN"
    ln -s SUB "$root/LNK"
    good_area_tree "$root" "$root/$listing_path"
    crlf "$listing" "$area_file" "$request_file" >"$root/$run_directory/KELPOD3.CFG"
    run_in "$root/$run_directory" KELPOD3_DRIVE_D="$root" KELPOD3_DRIVE_E="$root"
    if ((run_status != 55)) || ! ends_with_report "$scratch/stdout" "File already open"; then
      faults+=" $area_file and $request_file: status $run_status;"
    fi
  done
  [[ -z $faults ]] || fail "a new output by a second name:$faults"
}

# ---- 3. A removed working directory starts nothing.

# snapshot DIRECTORY: every name below DIRECTORY but the working directory
# "gone", with its size and time.
snapshot() {
  find "$1" -mindepth 1 -path "$1/gone" -prune -o -printf '%p %s %T@\n' | sort
}

case_removed_working_directory() {
  local root=$scratch/root
  mkdir -p "$root/gone"
  good_area_tree "$root" "$root/AREAS.BBS"
  crlf 'D:\AREAS.BBS' AREA.OUT REQ.OUT >"$root/KELPOD3.CFG"
  local before_root name
  before_root=$(snapshot "$root")
  # With C: unmapped the run could reach only the host's root: none of the
  # files it writes may appear there.
  for name in KELPOD3.LOG AREA.OUT REQ.OUT; do
    [[ ! -e /$name ]] || skip "/$name exists already"
  done
  local mapping
  # Drive C: as the host's root, and mapped onto a root above the directory.
  for mapping in "" "KELPOD3_DRIVE_C=$root"; do
    run_status=0
    (cd "$root/gone" && rmdir "$root/gone" &&
      exec env -i PATH="$PATH" KELPOD3_DRIVE_D="$root" $mapping timeout -k 1 10 "$kelpod3") \
      >"$scratch/stdout" 2>"$scratch/stderr" || run_status=$?
    mkdir "$root/gone"
    ((run_status == 3)) || fail "${mapping:-C: unmapped}: status $run_status, expected 3: $(head -c 300 "$scratch/stderr")"
    [[ ! -s $scratch/stdout ]] || fail "${mapping:-C: unmapped}: standard output: $(head -c 300 "$scratch/stdout")"
    (($(wc -l <"$scratch/stderr") == 1)) && grep -aq '^kelpod3: .*working directory' "$scratch/stderr" ||
      fail "${mapping:-C: unmapped}: not one note on the working directory: $(cat "$scratch/stderr")"
    ! grep -aq 'lies outside' "$scratch/stderr" ||
      fail "${mapping:-C: unmapped}: a removed directory told as one outside C:: $(cat "$scratch/stderr")"
    [[ $(snapshot "$root") == "$before_root" && ! -e /KELPOD3.LOG && ! -e /AREA.OUT && ! -e /REQ.OUT ]] ||
      fail "${mapping:-C: unmapped}: a file was created or changed"
  done
}

# ---- 6. A directory that can be searched but not read.

# as_nobody: a command prefix that runs as the user nobody, or nothing when
# the user cannot be changed.
as_nobody() {
  if setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    echo "setpriv --reuid=nobody --regid=nogroup --clear-groups"
  elif runuser -u nobody -- true 2>/dev/null; then
    echo "runuser -u nobody --"
  fi
}

# choose_shut_user: sets the caller's prefix (the command prefix the run is
# made with) and shut_mode (the mode of a directory the run may search but
# not read). Root reads every directory, so as root the run is made as the
# user nobody, for whom a shut directory is 711 (skipping where that user
# cannot be taken or cannot run the program); any other user runs it as
# itself, with a shut directory 311 (search and write, no read, for its
# owner).
choose_shut_user() {
  prefix="" shut_mode=311
  if ((EUID == 0)); then
    prefix=$(as_nobody)
    [[ -n $prefix ]] || skip "root cannot run as the user nobody here"
    $prefix timeout 10 "$kelpod3" --version >/dev/null 2>&1 || skip "the user nobody cannot run $kelpod3"
    shut_mode=711
  fi
}

# The shut directories hold area directories and file lists: what is found
# by its exact name is converted, what needs a listing is refused with 75.
case_unreadable_directory() {
  local prefix shut_mode
  choose_shut_user
  local root=$scratch/unreadable
  mkdir -p "$root/SHUT/EXACT" "$root/SHUT/lower" "$root/LISTS" "$root/PLAIN/lower"
  crlf "A.ZIP  A file" >"$root/SHUT/EXACT/FILES.BBS"
  crlf "A.ZIP  A file" >"$root/SHUT/lower/FILES.BBS"
  crlf "A.ZIP  A file" >"$root/LISTS/files.bbs"
  crlf "A.ZIP  A file" >"$root/PLAIN/lower/FILES.BBS"
  {
    area EXACT "Exact names below a shut directory" 'D:\SHUT\EXACT\'
    area LOWER "A lower-case directory below a shut one" 'D:\SHUT\LOWER\'
    area LISTS "A lower-case file list in a shut directory" 'D:\LISTS\'
    area MISSING "No such directory below a shut one" 'D:\SHUT\NONE\'
    area PLAIN "A lower-case directory below a readable one" 'D:\PLAIN\LOWER\'
  } >"$root/AREAS.BBS"
  crlf 'D:\AREAS.BBS' AREA.OUT REQ.OUT >"$root/KELPOD3.CFG"
  chmod 755 "$scratch" "$root"
  [[ -z $prefix ]] || chown nobody "$root"
  chmod "$shut_mode" "$root/SHUT" "$root/LISTS"
  run_status=0
  (cd "$root" && exec env -i PATH="$PATH" KELPOD3_DRIVE_D="$root" $prefix timeout -k 1 10 "$kelpod3") \
    >"$scratch/stdout" 2>"$scratch/stderr" || run_status=$?
  # Readable again, so that the scratch folder can be removed.
  chmod 755 "$root/SHUT" "$root/LISTS"
  ((run_status == 0)) || fail "status $run_status: $(tail -c 300 "$scratch/stdout")"
  local expected
  expected=$(crlf '! Error  75  Path/File access error D:\SHUT\LOWER\FILES.BBS' \
    '! Error  75  Path/File access error D:\LISTS\FILES.BBS' \
    '! Error  75  Path/File access error D:\SHUT\NONE\FILES.BBS')
  [[ $(cat "$root/KELPOD3.LOG") == "$expected" ]] ||
    fail "the log of a shut directory:"$'\n'"$(cat "$root/KELPOD3.LOG")"
  grep -aq 'FileArea EXACT' "$root/AREA.OUT" && grep -aq 'FileArea PLAIN' "$root/AREA.OUT" ||
    fail "an area reached by its exact names is missing from the area file"
}

# A working directory whose parent can be entered but not listed, the host
# names in lower case (a home directory of mode 711): every name in or below
# the working directory, relative or absolute with its DOS form as the start,
# is found from it, with C: the host's root and with C: mapped above it.
case_working_directory_below_a_shut_one() {
  local prefix shut_mode
  choose_shut_user
  local top=$scratch/srv/x home=$scratch/srv/x/home711
  local bbs=$home/bbs
  mkdir -p "$bbs/area"
  crlf "A.ZIP  A file" >"$bbs/area/files.bbs"
  chmod 755 "$scratch" "$scratch/srv" "$top"
  [[ -z $prefix ]] || chown -R nobody "$bbs"
  local mapping current listing
  for mapping in "" "KELPOD3_DRIVE_C=$top"; do
    current=$bbs
    [[ -z $mapping ]] || current=${bbs#"$top"}
    current=C:$(tr '/a-z' '\\A-Z' <<<"$current")
    area GOOD "An area below the working directory" "$current\\AREA\\" >"$bbs/areas.bbs"
    for listing in 'AREAS.BBS' '.\AREAS.BBS' "$current\\AREAS.BBS"; do
      rm -f "$bbs/AREA.OUT" "$bbs/REQ.OUT" "$bbs/KELPOD3.LOG"
      crlf "$listing" AREA.OUT REQ.OUT >"$bbs/KELPOD3.CFG"
      [[ -z $prefix ]] || chown nobody "$bbs/KELPOD3.CFG"
      chmod "$shut_mode" "$home"
      run_status=0
      (cd "$bbs" && exec env -i PATH="$PATH" $mapping $prefix timeout -k 1 10 "$kelpod3") \
        >"$scratch/stdout" 2>"$scratch/stderr" || run_status=$?
      chmod 755 "$home"
      ((run_status == 0)) ||
        fail "${mapping:-C: unmapped}, listing $listing: status $run_status: $(cat "$scratch/stderr")"
      grep -aq 'FileArea GOOD' "$bbs/AREA.OUT" ||
        fail "${mapping:-C: unmapped}, listing $listing: the area is missing from the area file: $(cat "$bbs/KELPOD3.LOG")"
      [[ ! -s $bbs/KELPOD3.LOG ]] ||
        fail "${mapping:-C: unmapped}, listing $listing: $(cat "$bbs/KELPOD3.LOG")"
    done
  done
}

# ---- 9. The notes show control bytes escaped.

case_notes_escape_control_bytes() {
  local root=$scratch/notes
  mkdir -p "$root"
  crlf $'LIST\x9b.BBS' AREA.OUT REQ.OUT >"$root/KELPOD3.CFG"
  run_in "$root" KELPOD3_DRIVE_D=$'/no\nsuch\e[31m' KELPOD3_DRIVE_E=$'/tab\there\x7f'
  ((run_status == 64)) || fail "status $run_status, expected 64"
  ! LC_ALL=C grep -aqP '[\x00-\x09\x0b-\x1f\x7f-\x9f]' "$scratch/stderr" ||
    fail "a control byte reached standard error: $(od -c "$scratch/stderr" | head -20)"
  local expected
  expected=$(printf '%s\n' \
    'kelpod3: KELPOD3_DRIVE_D=/no\x0asuch\x1b[31m is ignored (no such directory): drive D: does not exist' \
    'kelpod3: KELPOD3_DRIVE_E=/tab\x09here\x7f is ignored (no such directory): drive E: does not exist' \
    'kelpod3: error 64 opening the area listing "LIST\x9b.BBS" (no valid DOS name)')
  [[ $(cat "$scratch/stderr") == "$expected" ]] || fail "the notes:"$'\n'"$(cat "$scratch/stderr")"

  # An argument with control bytes in the usage error.
  run_status=0
  (cd "$root" && exec timeout -k 1 10 "$kelpod3" $'-\e[31m\nx') >"$scratch/stdout" 2>"$scratch/stderr" ||
    run_status=$?
  ((run_status == 2)) || fail "a usage error: status $run_status"
  [[ $(cat "$scratch/stderr") == 'kelpod3: unexpected argument "-\x1b[31m\x0ax"; usage: kelpod3 [-h | --help | -V | --version] [--]' ]] ||
    fail "the usage error: $(od -c "$scratch/stderr" | head -5)"

  # A drive root whose name holds control bytes, and a listing with LF line
  # ends on it: the note's command, a word of the shell, converts the listing.
  local root2=$root/$'esc\e[2Jnew\nline'
  mkdir -p "$root2"
  printf 'FileDiv One\nFileDiv Two\n' >"$root2/AREAS.BBS"
  crlf 'D:\AREAS.BBS' AREA.OUT REQ.OUT >"$root/KELPOD3.CFG"
  run_in "$root" KELPOD3_DRIVE_D="$root2"
  ! LC_ALL=C grep -aqP '[\x00-\x09\x0b-\x1f\x7f-\x9f]' "$scratch/stderr" ||
    fail "a control byte of a host path reached standard error: $(od -c "$scratch/stderr" | head -20)"
  local command
  command=$(grep -a '^kelpod3: to give it CR LF line ends: ' "$scratch/stderr") ||
    fail "no note with the command for the line ends: $(cat "$scratch/stderr")"
  bash -c "${command#kelpod3: to give it CR LF line ends: }" ||
    fail "the note's command failed: $command"
  [[ $(cat "$root2/AREAS.BBS") == $(crlf 'FileDiv One' 'FileDiv Two') ]] ||
    fail "the note's command did not convert the listing: $command"
}

declare -F "case_$test_case" >/dev/null || fail "no test case $test_case"
"case_$test_case"
echo "PASS: $test_case"
