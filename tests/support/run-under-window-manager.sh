#!/usr/bin/env bash
# Runs a test program on a real X server (Xvfb) with a window manager
# (openbox), as a user's desktop would: window placement, focus and moves
# then behave as they do for users, which the offscreen platform cannot show.
# Skips (exit 77) only when the X server cannot start.
set -u
xvfb=$(command -v Xvfb) || { echo "SKIPPED: Xvfb is not installed, no X server to test on"; exit 77; }
for tool in openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to fd 3.
"$xvfb" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "SKIPPED: the X server could not start:"
  cat "$work/xvfb.log"
  exit 77
fi
export DISPLAY=":$(head -n1 "$work/display")"

# openbox with its own configuration folder, so that no user setting applies.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xdotool get_num_desktops >/dev/null 2>&1 && break
  sleep 0.1
done
if ! xdotool get_num_desktops >/dev/null 2>&1; then
  echo "FAILED: openbox did not start on $DISPLAY:"
  cat "$work/openbox.log"
  exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
