#!/usr/bin/env bash
# Builds the program and its tests under the address and undefined-behaviour
# sanitizers (build type Sanitize) into ./build-sanitize (or
# $SANITIZE_BUILD_DIR) and runs every test once. A sanitizer report ends the
# process that made it, so the test fails with the report in its output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}"
BUILD_DIR="${SANITIZE_BUILD_DIR:-$root/build-sanitize}" BUILD_TYPE=Sanitize BUILD_BENCH=OFF \
  exec "$root/scripts/test.sh" "$@"
