#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# BUILD_DIR, BUILD_TYPE (scripts/build.sh) and BUILD_BENCH=OFF choose another
# build; arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
start=$(date +%s)
"$root/scripts/install-deps.sh"
deps=$(date +%s)
"$root/scripts/build.sh" -DODM_BUILD_TESTS=ON -DODM_BUILD_BENCH="${BUILD_BENCH:-ON}"
built=$(date +%s)
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" "$@" || status=$?
done_=$(date +%s)
if [ "$status" -ne 0 ]; then
  # The failures once more, alone and at the end of the log, where they are
  # read; the run stays failed whatever they do now.
  echo "--- the failed tests again, one at a time ---"
  ctest --test-dir "$build" --rerun-failed --output-on-failure -j 1 || true
fi
echo "times: packages $((deps - start)) s, build $((built - deps)) s, tests $((done_ - built)) s"
exit $status
