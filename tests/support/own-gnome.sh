#!/usr/bin/env bash
# Runs a command in a GNOME Shell session of its own: gnome-shell run headless
# as a Wayland compositor (no GPU, no X11) with two virtual monitors, Meta-0
# of 1280x720 at 0,0 and Meta-1 of 800x600 to its right, a private runtime
# folder, HOME, session bus and a stand-in system bus. The shell goes away
# with the command.
#
#   own-gnome.sh <command> [arguments...]
#
# Settings live in a keyfile in the private HOME (GSETTINGS_BACKEND=keyfile):
# animations off, two fixed workspaces, no screen lock or blanking, no welcome
# dialog. The test-only
# extension tests/gnome/unsafe-mode@haloscape.test is always on: it lets the
# command call org.gnome.Shell.Eval and org.gnome.Shell.Screenshot.
#
# Environment read:
#   HALOSCAPE_GNOME_DATA_DIR   a share folder (an install prefix's) searched
#                              for extensions before the system's
#   HALOSCAPE_GNOME_EXTENSIONS extensions to turn on at start, comma-separated
#   HALOSCAPE_GNOME_MONITORS   the virtual monitors (default
#                              "1280x720 800x600")
#   HALOSCAPE_GNOME_SHELL_PREFIX a command line put before gnome-shell's
#                              (for example "gdb -batch -ex run -ex bt --args")
# Exported: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS,
# DBUS_SYSTEM_BUS_ADDRESS, HOME, XDG_SESSION_TYPE=wayland,
# XDG_CURRENT_DESKTOP=GNOME, GSETTINGS_BACKEND, HALOSCAPE_COMPOSITOR=gnome,
# HALOSCAPE_GNOME_STATE (the session's folder; the shell's log is shell.log).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 command..." >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

SESSION_NAME=own-gnome
# state, pids, wait_for, start_session_bus
source "$here/session-common.sh"
runtime="$state/runtime"
mkdir -m 700 "$runtime"

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$runtime" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
  HALOSCAPE_COMPOSITOR=gnome HALOSCAPE_GNOME_STATE="$state"
export HOME="$state/home" XDG_CONFIG_HOME="$state/home/.config" XDG_DATA_HOME="$state/home/.local/share" \
  XDG_CACHE_HOME="$state/home/.cache"
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings" "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CACHE_HOME"
cp -r "$here/../gnome/unsafe-mode@haloscape.test" "$XDG_DATA_HOME/gnome-shell/extensions/"
if [ -n "${HALOSCAPE_GNOME_DATA_DIR:-}" ]; then
  export XDG_DATA_DIRS="$HALOSCAPE_GNOME_DATA_DIR:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
fi

extensions="'unsafe-mode@haloscape.test'"
IFS=',' read -r -a wanted <<<"${HALOSCAPE_GNOME_EXTENSIONS:-}"
for uuid in "${wanted[@]}"; do
  [ -n "$uuid" ] && extensions="$extensions, '$uuid'"
done
export GSETTINGS_BACKEND=keyfile
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[org/gnome/shell]
enabled-extensions=[$extensions]
disable-user-extensions=false
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-animations=false

[org/gnome/mutter]
dynamic-workspaces=false

[org/gnome/desktop/wm/preferences]
num-workspaces=2

[org/gnome/desktop/session]
idle-delay=uint32 0

[org/gnome/desktop/screensaver]
lock-enabled=false
idle-activation-enabled=false
KEYS

# The shell's login-manager and account code stop its UI when no system bus
# answers; a private one is enough.
cat >"$state/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$runtime/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$state/system-bus.conf" --nofork --nopidfile >"$state/system-bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/system_bus"
wait_for "system bus" "${pids[-1]}" test -S "$runtime/system_bus"
start_session_bus "$runtime"

monitors=()
for size in ${HALOSCAPE_GNOME_MONITORS:-1280x720 800x600}; do
  monitors+=(--virtual-monitor "$size")
done
${HALOSCAPE_GNOME_SHELL_PREFIX:-} gnome-shell --headless --wayland --no-x11 --sm-disable --wayland-display wayland-gnome "${monitors[@]}" \
  >"$state/shell.log" 2>&1 &
pids+=($!)
shell_pid=$!

eval_js() { # prints the JSON result of the code when the shell answers
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null
}
# Up once the test extension has turned unsafe mode on and the start-up
# (which ends in the overview) is over; the desktop is then left bare.
shell_ready() { eval_js 'Main.layoutManager._startingUp' | grep -q "(true, 'false')"; }
wait_for gnome-shell "$shell_pid" shell_ready
# No banners over what the tests read back (unsafe mode announces itself).
eval_js 'Main.messageTray.bannerBlocked = true; Main.messageTray.getSources().forEach(s => s.destroy()); Main.overview.hide()' >/dev/null
overview_hidden() { eval_js 'Main.overview.visible || Main.overview.animationInProgress' | grep -q "(true, 'false')"; }
wait_for gnome-shell "$shell_pid" overview_hidden
export WAYLAND_DISPLAY=wayland-gnome

set +e
"$@"
status=$?
set -e
if [ $status -ne 0 ] && [ -n "${HALOSCAPE_GNOME_SHOW_LOG:-1}" ]; then
  echo "own-gnome: the shell's log:" >&2
  grep -v -e '^$' "$state/shell.log" | tail -n 60 >&2
fi
exit $status
