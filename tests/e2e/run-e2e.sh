#!/usr/bin/env bash
# Sets up a desktop for the end-to-end test and runs it:
#   - Xorg with two 1280x720 screens and openbox, on a free display;
#   - a session bus with the accessibility bus, through which the test finds
#     the program's menus, dialogs and buttons (it clicks them with real X
#     input);
#   - a system tray (trayer), the icon manager `pcmanfm --desktop` and a
#     terminal window;
#   - the program installed with `cmake --install` under a private prefix,
#     with XDG folders of its own;
#   - haloscape-contentd serving the sample content.
# Then end_to_end.py drives the program through a user's session.
#
#   tests/e2e/run-e2e.sh BUILD_DIR [--hold]
# --hold sets everything up, starts nothing of the program and waits, for
# looking around by hand (the environment is printed).
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [--hold]}" && pwd)"
hold="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"

if [ -z "${HALOSCAPE_E2E_WORK:-}" ]; then
  # A home of its own (XDG folders, pcmanfm's settings, the terminal) and a
  # session bus of its own for everything below. The home is set before the
  # bus starts: the accessibility bus puts its socket in the runtime folder,
  # and two sessions sharing one would take each other's.
  HALOSCAPE_E2E_WORK="$(mktemp -d /tmp/haloscape-e2e.XXXXXX)"
  export HALOSCAPE_E2E_WORK
  export HOME="$HALOSCAPE_E2E_WORK/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$HALOSCAPE_E2E_WORK/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME/applications" "$HOME/Desktop"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  exec dbus-run-session -- bash "$0" "$@"
fi

work="$HALOSCAPE_E2E_WORK"
display="$(bash "$source_dir/tests/support/free-display.sh" 150 199)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # What the session started and left behind (the program after an update,
  # the accessibility bus and registry) carries this session's marker.
  for pid in $(grep -lsz "^HALOSCAPE_E2E_WORK=$work\$" /proc/[0-9]*/environ | cut -d/ -f3); do
    [ "$pid" != $$ ] && [ "$pid" != "$PPID" ] && kill "$pid" 2>/dev/null || true
  done
  bash "$source_dir/tests/support/xorg-dummy/stop.sh" "$display" "$work/xorg" >/dev/null 2>&1 || true
  if [ -n "${HALOSCAPE_E2E_KEEP:-}" ]; then
    echo "e2e: kept $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT INT TERM

bash "$source_dir/tests/support/xorg-dummy/start.sh" "$display" "$work/xorg"
export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb

# Qt programs publish their widgets on the accessibility bus; it is started
# before the program so that the program finds it at start-up.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
/usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0)'
# Programs read the bus address from the root window at once; asking the
# session bus for it instead races their first calls, and they never show up.
a11y_bus="$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
  sed -n 's/^ *string "\(.*\)"$/\1/p')"
[ -n "$a11y_bus" ] || { echo "e2e: no accessibility bus" >&2; exit 1; }
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$a11y_bus"

# The installation.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The content service with the sample content, the program pointed at it.
root="$work/service"
mkdir -p "$root"
"$build/bin/haloscape-contentd" --port 0 --root "$root" --exit-with-parent >"$work/contentd.out" 2>"$work/contentd.err" &
pids+=($!)
port=""
for _ in $(seq 1 100); do
  port="$(head -n1 "$work/contentd.out" 2>/dev/null | tr -dc 0-9 || true)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "e2e: contentd did not start" >&2; exit 1; }
config_dir="$XDG_CONFIG_HOME/Brenlo/Haloscape"
bash "$source_dir/scripts/demo-setup.sh" "$config_dir" "$root" "http://127.0.0.1:$port" "$build" >"$work/demo-setup.log"
# A returning user: one theme is already downloaded and chosen; the other
# wallpapers are in the catalogue only.
cache_dir="$XDG_CACHE_HOME/Brenlo/Haloscape/haloscapecache"
mkdir -p "$cache_dir/vesk/aurora"
cp "$root/files/aurora_calm.mp4" "$root/files/aurora_glow.mp4" "$cache_dir/vesk/aurora/"
printf '[SETTING]\ncur_sel_res_type=0\ncur_sel_res_id=aurora\n' >>"$config_dir/config.ini"

# The desktop: a panel across the bottom of the first screen with the tray,
# the icon manager, a terminal.
trayer --edge bottom --align right --widthtype percent --width 100 --monitor primary --height 32 \
  --transparent false --tint 0x303030 \
  --SetDockType true --SetPartialStrut true \
  >"$work/trayer.log" 2>&1 &
pids+=($!)
mkdir -p "$XDG_CONFIG_HOME/pcmanfm/default"
printf '[*]\nwallpaper_mode=color\ndesktop_bg=#5a3a1a\ndesktop_fg=#ffffff\nshow_trash=1\nshow_documents=1\n' \
  >"$XDG_CONFIG_HOME/pcmanfm/default/desktop-items-0.conf"
pcmanfm --desktop >"$work/pcmanfm.log" 2>&1 &
pids+=($!)
xterm -geometry 80x20+200+150 -title haloscape-e2e-terminal >"$work/xterm.log" 2>&1 &
pids+=($!)

# pcmanfm's desktop on both screens; and both screens connected in what the
# server last probed (Xorg's dummy outputs can read as disconnected after a
# desktop program's probe, and the program sees what was last probed).
for _ in $(seq 1 300); do
  [ "$(xdotool search --classname --onlyvisible '^pcmanfm$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
for _ in $(seq 1 100); do
  xrandr --current | grep -q '^DUMMY1 connected' && break
  xrandr -q >/dev/null
  sleep 0.1
done
xrandr --current | grep -q '^DUMMY1 connected' || { echo "e2e: the second screen is not connected" >&2; exit 1; }

# The update the service will offer: this build, stamped as a newer version
# and signed with the demo's key (the program takes that key from
# demo-setup.sh; its signature goes beside the package as .sig).
new_version=1.1.0.1
package="$root/files/Haloscape-$new_version.zip"
bash "$source_dir/tools/updater/make-package.sh" --version "$new_version" --sign "$root/keys/package.key" \
  "$build" "$package" >"$work/package.log"

export HALOSCAPE_E2E_NEW_VERSION="$new_version" HALOSCAPE_E2E_PACKAGE="$package"
export HALOSCAPE_E2E_PREFIX="$prefix" HALOSCAPE_E2E_SERVICE="http://127.0.0.1:$port"
export HALOSCAPE_E2E_ROOT="$root" HALOSCAPE_E2E_BUILD="$build" HALOSCAPE_E2E_SOURCE="$source_dir"
export HALOSCAPE_E2E_CACHE="$cache_dir" HALOSCAPE_E2E_CONFIG="$config_dir"
if [ "$hold" = "--hold" ]; then
  env | grep -E '^(DISPLAY|HOME|XDG_|DBUS_|QT_|HALOSCAPE_E2E)' | sed 's/^/export /' >"$work/env.sh"
  echo "e2e: holding; source $work/env.sh"
  sleep infinity
fi
/usr/bin/python3 "$here/end_to_end.py"
