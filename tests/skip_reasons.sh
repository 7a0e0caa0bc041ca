#!/usr/bin/env bash
# Lists the tests of the last ctest run in BUILD that were skipped, each with
# the reason it gave (ctest itself shows only "Skipped"), and exits with
# STATUS (default 0), so that it can follow ctest in one command:
#
#   ctest --test-dir build --output-on-failure; tests/skip_reasons.sh build $?
#
# A skipped test prints its reason as a line "SKIPPED: reason" (the scripts) or
# as GoogleTest's "Skipped" line followed by the reason.
build=$1
status=${2:-0}
log=$build/Testing/Temporary/LastTest.log
if [[ -f $log ]]; then
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3 }
    /^SKIPPED: / { sub(/^SKIPPED: /, ""); reasons[++n] = name ": " $0 }
    /: Skipped$/ { if ((getline reason) > 0) reasons[++n] = name ": " reason }
    END {
      if (n == 0) exit
      print "Skipped tests and why:"
      for (i = 1; i <= n; i++) print "  " reasons[i]
    }' "$log"
fi
exit "$status"
