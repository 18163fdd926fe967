#!/usr/bin/env bash
# Runs a command with a home folder of its own, emptied first, and the XDG
# folders inside it, so that no test reads or writes the user's settings
# (the device id in ~/.config/Brenlo, the autostart entry, the log).
# Usage: private-home.sh <home folder> <command> [arguments...]
set -euo pipefail
home="${1:?usage: $0 HOME_DIR COMMAND [ARGS...]}"
shift
# An X server that wants the user's cookie still gets it.
if [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  export XAUTHORITY="$HOME/.Xauthority"
fi
rm -rf "$home"
mkdir -p "$home/.config" "$home/.cache" "$home/.local/state" "$home/.local/share"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_STATE_HOME="$home/.local/state" XDG_DATA_HOME="$home/.local/share"
exec "$@"
