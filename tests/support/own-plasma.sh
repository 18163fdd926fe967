#!/usr/bin/env bash
# Runs a command in a Plasma 5.27 session of its own: plasmashell with its
# activity manager on kwin_wayland --virtual (own-wayland.sh kwin: two
# outputs of 1280x720, a private runtime folder and session bus), in a HOME
# of its own. The session goes away with the command.
#
#   own-plasma.sh <command> [arguments...]
#
# Environment read:
#   HALOSCAPE_PLASMA_DATA_DIR  a share folder (an install prefix's) searched
#                              for wallpaper plugins before the system's
#   HALOSCAPE_PLASMA_QML_DIR   a QML import folder put before Qt's
#   HALOSCAPE_PLASMA_BIN_DIR   a folder put first on plasmashell's PATH (where
#                              the wallpaper finds `haloscape` to start)
# Exported (besides own-wayland.sh's): HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME, XDG_CURRENT_DESKTOP=KDE, HALOSCAPE_COMPOSITOR=plasma,
# HALOSCAPE_PLASMA_STATE (the session's folder; plasmashell's log is
# plasmashell.log there).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 command..." >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${HALOSCAPE_COMPOSITOR:-}" != "kwin" ] || [ "${1:-}" != "--in-kwin" ]; then
  exec bash "$here/own-wayland.sh" kwin bash "$here/own-plasma.sh" --in-kwin "$@"
fi
shift

SESSION_NAME=own-plasma
# state, pids, wait_for
source "$here/session-common.sh"

export HOME="$state/home" XDG_CONFIG_HOME="$state/home/.config" XDG_DATA_HOME="$state/home/.local/share" \
  XDG_CACHE_HOME="$state/home/.cache" XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 \
  HALOSCAPE_COMPOSITOR=plasma HALOSCAPE_PLASMA_STATE="$state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
if [ -n "${HALOSCAPE_PLASMA_DATA_DIR:-}" ]; then
  export XDG_DATA_DIRS="$HALOSCAPE_PLASMA_DATA_DIR:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
fi
if [ -n "${HALOSCAPE_PLASMA_QML_DIR:-}" ]; then
  export QML2_IMPORT_PATH="$HALOSCAPE_PLASMA_QML_DIR${QML2_IMPORT_PATH:+:$QML2_IMPORT_PATH}"
fi
# Something on the desktop: the desktop's icons are drawn over the wallpaper.
mkdir -p "$HOME/Desktop/Projects"
printf 'Haloscape\n' >"$HOME/Desktop/notes.txt"
# No screen locker, no first-run tips, no notifications about either.
cat >"$XDG_CONFIG_HOME/kscreenlockerrc" <<'CONF'
[Daemon]
Autolock=false
LockOnResume=false
CONF

on_bus() { dbus-send --session --print-reply --dest="$1" / org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; }

QT_QPA_PLATFORM=wayland /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd >"$state/kactivitymanagerd.log" 2>&1 &
pids+=($!)
wait_for kactivitymanagerd "${pids[-1]}" on_bus org.kde.ActivityManager

# Software Qt Quick: there is no GPU, and the page view draws in software too.
# The browser engine's sandbox refuses to run as root (the containers the
# tests run in): only then it goes.
engine_env=()
if [ "$(id -u)" -eq 0 ]; then engine_env=(QTWEBENGINE_DISABLE_SANDBOX=1); fi
if [ -n "${HALOSCAPE_PLASMA_BIN_DIR:-}" ]; then engine_env+=(PATH="$HALOSCAPE_PLASMA_BIN_DIR:$PATH"); fi
env "${engine_env[@]}" QT_QPA_PLATFORM=wayland QT_QUICK_BACKEND=software plasmashell --no-respawn >"$state/plasmashell.log" 2>&1 &
pids+=($!)
export HALOSCAPE_PLASMASHELL_PID="${pids[-1]}"
desktops_ready() {
  on_bus org.kde.plasmashell &&
    [ "$(dbus-send --session --print-reply --dest=org.kde.plasmashell /PlasmaShell \
      org.kde.PlasmaShell.evaluateScript string:'print(desktops().length)' 2>/dev/null |
      sed -n 's/^ *string "\([0-9]*\)"$/\1/p')" -ge 2 ] 2>/dev/null
}
wait_for plasmashell "${pids[-1]}" desktops_ready

set +e
"$@"
status=$?
set -e
exit $status
