#!/usr/bin/env bash
# Runs a command on an X server with a window manager. With DISPLAY set, the
# command runs there as it is; otherwise a private Xvfb with openbox is started
# for it and stopped afterwards.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && [ -z "${HALOSCAPE_FORCE_XVFB:-}" ]; then
  exec "$@"
fi

display="$(bash "$(dirname "$0")/../tests/support/free-display.sh" 90 140)"

Xvfb "$display" -screen 0 "${HALOSCAPE_XVFB_SIZE:-1280x720x24}" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
openbox_pid=""
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

export DISPLAY="$display"
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
openbox >/dev/null 2>&1 &
openbox_pid=$!
sleep 0.5

set +e
"$@"
status=$?
set -e
exit $status
