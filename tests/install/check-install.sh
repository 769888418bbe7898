#!/usr/bin/env bash
# Checks of the installed program, run by CTest (label "install"):
#
#   check-install.sh stage <build dir> <stage dir> <bin dir> <data dir> <rules file> <app id>
#     installs the build into <stage dir> (DESTDIR) and checks that every file
#     a desktop, a software centre and udev look for is there, and nothing
#     was written outside the stage;
#   check-install.sh desktop <desktop file>
#     the desktop entry passes desktop-file-validate without a remark;
#   check-install.sh metainfo <tree> <metainfo file> <version> <screenshots dir>
#     the installed tree passes appstreamcli's validation (offline, warnings
#     fail), the newest release is this version, and every screenshot named
#     is kept in <screenshots dir> at the size given.
#
# The folders are the installed ones (absolute, as on the target system).
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Width and height of a PNG file, from its header.
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  [ "${#b[@]}" -eq 8 ] || return 1
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) $(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

stage() {
  local build="$1" stage="$2" bindir="$3" datadir="$4" rules="$5" id="$6"
  rm -rf "$stage"
  local log
  log=$(DESTDIR="$stage" cmake --install "$build" 2>&1) || fail "cmake --install: $log"
  # Every file went into the stage.
  local outside
  outside=$(sed -n 's/^-- \(Installing\|Up-to-date\): //p' <<<"$log" | grep -v "^$stage/" || true)
  [ -z "$outside" ] || fail "installed outside the stage: $outside"

  local desktop="$stage$datadir/applications/$id.desktop"
  [ -f "$desktop" ] || fail "no desktop entry at ${desktop#"$stage"}"
  [ -f "$stage$datadir/metainfo/$id.metainfo.xml" ] || fail "no metainfo at $datadir/metainfo"
  local icon exec
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$stage$datadir/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon \"$icon\" in the hicolor theme"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$stage$bindir/$exec" ] || fail "the desktop entry starts \"$exec\", not installed in $bindir"
  # The file dialogs' own process, which the program looks for beside itself.
  [ -x "$stage$bindir/$exec-chooser" ] || fail "the file dialogs' program $exec-chooser is not installed in $bindir"
  [ -s "$stage$rules" ] || fail "no device rules at $rules"
  grep -q 'TAG+="uaccess"' "$stage$rules" || fail "the device rules give no access to the user at the seat"
}

desktop() {
  local out
  out=$(desktop-file-validate "$1" 2>&1) || fail "$out"
  [ -z "$out" ] || fail "$out"
}

metainfo() {
  local tree="$1" file="$2" version="$3" shots="$4"
  local out
  out=$(appstreamcli validate-tree --no-net --strict "$tree" 2>&1) || fail "$out"

  local newest
  newest=$(grep -o '<release [^>]*version="[^"]*"' "$file" | head -n 1 | sed 's/.*version="\([^"]*\)"/\1/')
  [ "$newest" = "$version" ] || fail "the newest release is \"$newest\", the program is $version"

  local count=0 line url name width height size
  while IFS= read -r line; do
    url=$(sed 's/.*>\(.*\)<\/image>.*/\1/' <<<"$line")
    name=${url##*/}
    width=$(sed -n 's/.*width="\([0-9]*\)".*/\1/p' <<<"$line")
    height=$(sed -n 's/.*height="\([0-9]*\)".*/\1/p' <<<"$line")
    [ -f "$shots/$name" ] || fail "screenshot $name is not kept in $shots"
    size=$(png_size "$shots/$name") || fail "$name is no PNG"
    [ "$size" = "$width $height" ] || fail "$name is $size, the metainfo says $width x $height"
    count=$((count + 1))
  done < <(grep '<image' "$file")
  [ "$count" -gt 0 ] || fail "the metainfo names no screenshot"
}

mode="${1:-}"
shift || true
case "$mode" in
  stage) stage "$@" ;;
  desktop) desktop "$@" ;;
  metainfo) metainfo "$@" ;;
  *) fail "usage: $0 stage|desktop|metainfo ..." ;;
esac
