#!/usr/bin/env bash
# Prints the first X display (":N") between FIRST and LAST that no server
# holds: neither its lock file nor its socket exists. Scripts pick ranges far
# from each other and from the displays developers use.
# Usage: free-display.sh FIRST LAST
set -euo pipefail
for n in $(seq "$1" "$2"); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    echo ":$n"
    exit 0
  fi
done
echo "free-display: no free display in $1-$2" >&2
exit 1
