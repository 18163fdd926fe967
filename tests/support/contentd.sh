# shellcheck shell=bash
# Sourced by the shell-driven tests: the content service of a build tree on
# a free port of 127.0.0.1.
#
#   start_contentd BUILD_DIR ROOT OUT_PREFIX
# starts haloscape-contentd serving ROOT (it ends with its parent), its
# output in OUT_PREFIX.out and OUT_PREFIX.err, and waits until it names its
# port. Sets contentd_pid and contentd_port; fails when no port comes.
start_contentd() {
  "$1/bin/haloscape-contentd" --port 0 --root "$2" --exit-with-parent >"$3.out" 2>"$3.err" 9>&- &
  # shellcheck disable=SC2034 # the caller reads it
  contentd_pid=$!
  contentd_port=""
  for _ in $(seq 1 100); do
    contentd_port="$(head -n1 "$3.out" 2>/dev/null | tr -dc 0-9 || true)"
    [ -n "$contentd_port" ] && return 0
    sleep 0.1
  done
  return 1
}
