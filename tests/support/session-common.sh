# Sourced by the own-*.sh session scripts. Sets up $state, a folder of the
# session's own, and $pids, the processes started for the session; both go
# when the script ends. SESSION_NAME (set before sourcing) starts the
# messages.

state="$(mktemp -d)"
pids=()
session_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$state"
}
trap session_cleanup EXIT INT TERM

# wait_for DESCRIPTION PID TEST...: runs TEST every 50 ms for up to 30 s;
# when PID exits first or time runs out, prints the session's logs and ends
# the script.
wait_for() {
  local what="$1" pid="$2"
  shift 2
  for _ in $(seq 1 600); do
    if "$@"; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$SESSION_NAME: $what exited:" >&2
      tail -n 50 "$state"/*.log >&2
      exit 1
    fi
    sleep 0.05
  done
  echo "$SESSION_NAME: $what did not come up" >&2
  tail -n 50 "$state"/*.log >&2
  exit 1
}

# start_session_bus RUNTIME: a session bus of the session's own, in
# DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$1/bus" >"$state/session-bus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$1/bus"
  wait_for "session bus" "${pids[-1]}" test -S "$1/bus"
}
