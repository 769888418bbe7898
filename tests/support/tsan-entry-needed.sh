#!/usr/bin/env bash
# Shows that an entry of tests/support/tsan.supp is still needed: runs a
# test program of the thread sanitizer's build with every entry but that one
# and passes when the sanitizer reports. Fails when nothing is reported (the
# entry suppresses nothing there any more) or the entry is not in the file.
# A race the sanitizer sees only when threads meet in a certain order (a
# slice freed after the thread that made it has ended) may not come in one
# run on a loaded machine: the program is run up to three times, until it
# is reported.
#   tsan-entry-needed.sh ENTRY COMMAND [ARG ...]
set -u
entry=$1
shift
here="$(cd "$(dirname "$0")" && pwd)"
grep -qxF -- "$entry" "$here/tsan.supp" || { echo "FAILED: '$entry' is no entry of tsan.supp"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -vxF -- "$entry" "$here/tsan.supp" >"$work/tsan.supp"
for run in 1 2 3; do
  TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:suppressions=$work/tsan.supp" "$@" >"$work/output" 2>&1
  if grep -q "WARNING: ThreadSanitizer" "$work/output"; then
    echo "without '$entry' the sanitizer reports, as it should (run $run):"
    grep -m1 -A14 "WARNING: ThreadSanitizer" "$work/output"
    exit 0
  fi
done
cat "$work/output"
echo "FAILED: without '$entry' nothing is reported: it is no longer needed"
exit 1
