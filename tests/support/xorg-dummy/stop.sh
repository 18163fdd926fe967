#!/usr/bin/env bash
# Stops what start.sh started on DISPLAY (first argument), found through the
# pid files in the state folder given second.
# Usage: stop.sh :71 <state-dir>
set -uo pipefail
display="$1"
state="$2"
number="${display#:}"

stop_pid_file() {
  local file="$1" pid
  [ -f "$file" ] || return 0
  pid="$(cat "$file")"
  rm -f "$file"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null
}

stop_pid_file "$state/openbox.pid"
stop_pid_file "$state/xorg.pid"
# Xorg removes its lock on a clean exit; wait for it so the next start sees
# a free display.
for _ in $(seq 1 100); do
  [ -e "/tmp/.X${number}-lock" ] || break
  sleep 0.05
done
exit 0
