#!/usr/bin/env bash
# Builds the program and its tests under the thread sanitizer (build type
# Tsan) into ./build-tsan (or $TSAN_BUILD_DIR) and runs the tests of the
# areas that start threads. A report ends the process that made it, so the
# test fails. Each process writes its reports to a file of its own in
# tsan-reports/ of the build folder (log_path), not to its standard error,
# which a test may be capturing (its own, or a program's it starts) and
# would lose with the process: the files are printed after the run, and
# the run fails where there is one. To run tests again without a build,
# run ctest on the build folder with TSAN_OPTIONS as set here and look in
# that folder. Reports in the system's own libraries, built without the
# sanitizer, are suppressed in tests/support/tsan.supp, each entry with
# what it covers. Arguments go to ctest after the label selection (-R name,
# say). Too slow for CI's two cores: run it by hand before a change to
# threads is done. The desktop test (app_desktop_x11) is left out: the
# README says why it cannot run here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TSAN_BUILD_DIR:-$root/build-tsan}"
reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp}:log_path=$reports/report:log_exe_name=1"
status=0
BUILD_DIR="$build" BUILD_TYPE=Tsan BUILD_BENCH=OFF \
  "$root/scripts/test.sh" -L 'firmware|transport|settings|app' -E '^app_desktop_x11$' "$@" || status=$?
found=0
for report in "$reports"/report.*; do
  [ -e "$report" ] || continue
  found=$((found + 1))
  echo "--- ThreadSanitizer: $report ---"
  cat "$report"
done
if [ "$found" -ne 0 ]; then
  echo "ThreadSanitizer wrote $found report file(s) (above)"
  status=1
fi
exit $status
