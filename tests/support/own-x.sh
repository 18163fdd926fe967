#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb without a window manager,
# on a display number the server picks itself. For tests that start, replace
# and stop window managers and desktop programs, which would disturb every
# other test on a shared server. The server goes away with the command.
# Usage: own-x.sh <command> [arguments...]
set -euo pipefail
state="$(mktemp -d)"
# Xvfb writes the display number it took to this descriptor.
exec {display_fd}>"$state/display"
Xvfb -displayfd "$display_fd" -screen 0 "${HALOSCAPE_XVFB_SIZE:-1280x720x24}" -nolisten tcp \
  </dev/null >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT INT TERM

for _ in $(seq 1 400); do
  [ -s "$state/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "own-x: Xvfb exited:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$state/display" ] || { echo "own-x: Xvfb did not come up" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$state/display")"
export QT_QPA_PLATFORM=xcb

set +e
"$@"
status=$?
set -e
exit $status
