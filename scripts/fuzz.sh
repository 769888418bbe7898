#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, under the address and
# undefined-behaviour sanitizers, into ./build-fuzz (or $FUZZ_BUILD_DIR), and
# runs each target over its seed corpus (tests/fuzz/corpus/<target>) for a
# bounded time.
#
#   scripts/fuzz.sh                   every target, FUZZ_SECONDS (default 5) each
#   FUZZ_SECONDS=600 scripts/fuzz.sh package settings_file
#                                     two targets, ten minutes each
#
# What the fuzzer adds to a corpus goes to build-fuzz/corpus/<target>; an
# input that crashes a target (or breaks one of its checks) is kept as
# build-fuzz/crash-<target>-<hash> and ends the script with an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-5}"
jobs="${JOBS:-$(nproc)}"
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

start=$(date +%s)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DODM_BUILD_FUZZ=ON -DODM_BUILD_TESTS=OFF -DODM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target odm_fuzz_targets -j "$jobs"
built=$(date +%s)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "fuzzing $target for $seconds s"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crash-$target-" \
      "$build/corpus/$target" "$root/tests/fuzz/corpus/$target" 2>"$build/fuzz-$target.log"; then
    tail -n 40 "$build/fuzz-$target.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz-$target.log" | tr '\n' ' '
    echo
  fi
done
done_=$(date +%s)
echo "times: fuzz build $((built - start)) s, fuzzing $((done_ - built)) s"
exit $status
