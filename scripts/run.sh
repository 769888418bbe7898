#!/usr/bin/env bash
# Installs what is needed, builds and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DODM_BUILD_TESTS=OFF -DODM_BUILD_BENCH=OFF
exec "${BUILD_DIR:-$root/build}/src/orvalis-device-manager" "$@"
