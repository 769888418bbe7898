#!/usr/bin/env bash
# Builds the program and its tests under the thread sanitizer (build type
# Tsan) into ./build-tsan (or $TSAN_BUILD_DIR) and runs the tests of the
# areas that start threads. A report ends the process that made it, so the
# test fails with the report in its output. Reports in the system's own
# libraries, built without the sanitizer, are suppressed in
# tests/support/tsan.supp, each entry with what it covers. Arguments go to
# ctest after the label selection (-R name, say). Too slow for CI's two
# cores: run it by hand before a change to threads is done. The desktop test
# (app_desktop_x11) is left out: the README says why it cannot run here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp}"
BUILD_DIR="${TSAN_BUILD_DIR:-$root/build-tsan}" BUILD_TYPE=Tsan BUILD_BENCH=OFF \
  exec "$root/scripts/test.sh" -L 'firmware|transport|settings|app' -E '^app_desktop_x11$' "$@"
