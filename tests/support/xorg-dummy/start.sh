#!/usr/bin/env bash
# Starts Xorg with the dummy driver on DISPLAY (first argument) with two
# 1280x720 screens side by side (DUMMY0 at 0,0 and DUMMY1 at 1280,0) and
# openbox on it. State (pids, logs) goes to the folder given second.
# Usage: start.sh :71 <state-dir>
set -euo pipefail
display="$1"
state="$2"
here="$(cd "$(dirname "$0")" && pwd)"
number="${display#:}"
mkdir -p "$state"

# A server left over from an interrupted run of ours is stopped first; a
# display held by anyone else is an error, not something to take over.
if [ -e "/tmp/.X${number}-lock" ]; then
  bash "$here/stop.sh" "$display" "$state"
  if [ -e "/tmp/.X${number}-lock" ]; then
    holder="$(tr -d ' ' < "/tmp/.X${number}-lock" 2>/dev/null || true)"
    if [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null; then
      echo "xorg-dummy: display $display is in use by process $holder;" \
        "configure with -DHALOSCAPE_DUAL_SCREEN_DISPLAY=<n> to pick another" >&2
      exit 1
    fi
    rm -f "/tmp/.X${number}-lock" "/tmp/.X11-unix/X${number}"
  fi
fi

# setsid and redirected output: the servers must not hold CTest's pipes.
setsid Xorg "$display" -noreset -nolisten tcp -config "$here/xorg.conf" \
  -logfile "$state/xorg.log" </dev/null >"$state/xorg.out" 2>&1 &
echo $! >"$state/xorg.pid"

export DISPLAY="$display"
for _ in $(seq 1 200); do
  xrandr -q >/dev/null 2>&1 && break
  if ! kill -0 "$(cat "$state/xorg.pid")" 2>/dev/null; then
    echo "xorg-dummy: Xorg exited; see $state/xorg.log" >&2
    exit 1
  fi
  sleep 0.05
done
xrandr -q >/dev/null 2>&1 || { echo "xorg-dummy: Xorg did not come up" >&2; exit 1; }

# DUMMY1 needs a mode of its own before it can be switched on.
xrandr --newmode 1280x720b 74.25 1280 1390 1430 1650 720 725 730 750 +hsync +vsync
xrandr --addmode DUMMY1 1280x720b
xrandr --output DUMMY1 --mode 1280x720b --right-of DUMMY0

setsid openbox </dev/null >"$state/openbox.log" 2>&1 &
echo $! >"$state/openbox.pid"
for _ in $(seq 1 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && exit 0
  sleep 0.05
done
echo "xorg-dummy: openbox did not start; see $state/openbox.log" >&2
exit 1
