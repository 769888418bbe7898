#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program.
# Runs as root, or through sudo when started by another user.
set -euo pipefail

PACKAGES=(
  cmake g++ pkg-config ninja-build ccache
  qt6-base-dev qt6-base-dev-tools
  libhidapi-dev libusb-1.0-0-dev libcurl4-openssl-dev libmd-dev libacl1-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  stm32flash xvfb xauth fonts-noto-cjk fonts-dejavu-core fonts-liberation2 ed
  qt6-svg-dev desktop-file-utils appstream
  qt6-translations-l10n openbox xdotool
  umockdev libumockdev-dev
  fuse3 libfuse3-dev
  clang libclang-rt-14-dev
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
