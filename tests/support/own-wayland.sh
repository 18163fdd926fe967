#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: a compositor run headless
# (no GPU, no input devices), a private runtime folder and session bus, and
# no X display. The compositor goes away with the command.
#
#   own-wayland.sh sway|kwin|weston <command> [arguments...]
#
# sway: two 1280x720 outputs HEADLESS-1 and HEADLESS-2 side by side, no
#   background program, no XWayland; SWAYSOCK is set for swaymsg, and grim
#   reads the outputs back. sway refuses to run as root, so root starts it
#   in a user namespace as user 1000 (mapped back to root outside).
# kwin: kwin_wayland --virtual with two outputs of 1280x720; the window list
#   and the screenshot interface without permission checks. Root starts a
#   copy of the binary: its file capability fails for root with EPERM.
# weston: the headless backend, one output; it offers no layer shell.
#
# Exported: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS,
# XDG_SESSION_TYPE=wayland, HALOSCAPE_COMPOSITOR, and for sway SWAYSOCK.
set -euo pipefail
compositor="${1:?usage: $0 sway|kwin|weston command...}"
shift

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SESSION_NAME=own-wayland
# state, pids, wait_for, start_session_bus
source "$here/session-common.sh"
runtime="$state/runtime"
mkdir -m 700 "$runtime"

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$runtime" XDG_SESSION_TYPE=wayland HALOSCAPE_COMPOSITOR="$compositor"

# A session bus of its own: the browser engine, the tray and KWin talk on it.
start_session_bus "$runtime"

find_socket() { # the compositor picks the name of its socket itself
  local socket
  for socket in "$runtime"/wayland-*; do
    case "$socket" in *.lock) continue ;; esac
    [ -S "$socket" ] && { basename "$socket"; return 0; }
  done
  return 1
}

case "$compositor" in
  sway)
    cat >"$state/sway.conf" <<'CONF'
output HEADLESS-1 mode 1280x720 position 0 0
output HEADLESS-2 mode 1280x720 position 1280 0
swaybg_command -
xwayland disable
default_border none
default_floating_border none
for_window [app_id="haloscape-probe"] floating enable
CONF
    launcher=()
    if [ "$(id -u)" -eq 0 ]; then
      launcher=(unshare --user --map-user=1000 --map-group=1000)
    fi
    env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 \
      "${launcher[@]}" sway -c "$state/sway.conf" >"$state/sway.log" 2>&1 &
    pids+=($!)
    has_sway_sockets() { find_socket >/dev/null && compgen -G "$runtime/sway-ipc.*.sock" >/dev/null; }
    wait_for sway "${pids[-1]}" has_sway_sockets
    export WAYLAND_DISPLAY="$(find_socket)"
    SWAYSOCK="$(compgen -G "$runtime/sway-ipc.*.sock" | head -n 1)"
    export SWAYSOCK
    outputs_ready() { [ "$(swaymsg -t get_outputs 2>/dev/null | grep -c '"name": "HEADLESS-')" -ge 2 ]; }
    wait_for sway "${pids[-1]}" outputs_ready
    ;;
  kwin)
    mkdir -p "$state/kwin"
    cp /usr/bin/kwin_wayland "$state/kwin/kwin_wayland"
    env KWIN_COMPOSE=O2ES KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
      QT_QPA_PLATFORM=offscreen HOME="$state" \
      "$state/kwin/kwin_wayland" --virtual --width 1280 --height 720 --output-count 2 \
      --socket wayland-kwin --no-lockscreen --no-global-shortcuts --no-kactivities \
      >"$state/kwin.log" 2>&1 &
    pids+=($!)
    kwin_ready() { [ -S "$runtime/wayland-kwin" ] && dbus-send --session --print-reply --dest=org.kde.KWin \
      /org/kde/KWin/ScreenShot2 org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; }
    wait_for kwin_wayland "${pids[-1]}" kwin_ready
    export WAYLAND_DISPLAY=wayland-kwin
    ;;
  weston)
    weston --backend=headless-backend.so --socket=wayland-weston --width=1280 --height=720 \
      --idle-time=0 >"$state/weston.log" 2>&1 &
    pids+=($!)
    wait_for weston "${pids[-1]}" test -S "$runtime/wayland-weston"
    export WAYLAND_DISPLAY=wayland-weston
    ;;
  *)
    echo "own-wayland: unknown compositor $compositor (sway, kwin, weston)" >&2
    exit 2
    ;;
esac

set +e
"$@"
status=$?
set -e
exit $status
