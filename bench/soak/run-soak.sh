#!/usr/bin/env bash
# Soak benchmark: the real program used at an accelerated pace for a while
# (wallpaper switches through the resource manager, screen modes through the
# settings dialog, a terminal maximised over the wallpaper and minimised
# again, hide/show), on a two-screen X server of its own, against the local
# content service. It prints the memory (PSS) of all the program's processes
# after the start and at the end, the crashes and the behaviour records that
# did not reach the log service.
#
#   bench/soak/run-soak.sh [--faults] [--minutes N] [--build DIR] [--max-crashes N] [--max-unsent N]
#                          [--max-growth PCT] [--fault-every S]
#
# --faults      faults come every few minutes, in turn, while the use goes on
#               (soak.py, faults.py): the service killed and started again,
#               the log service failing or hanging, a screen removed and added
#               back, the icon manager (pcmanfm, which runs throughout)
#               restarted, the cache's disk full (a small tmpfs: needs root,
#               else left out), the page renderers killed
# --fault-every seconds from one fault to the next (default: a fourteenth of
#               the run, 20 to 180 s)
# --minutes     how long the use goes on (default 60)
# --build       the build tree (default: build beside this script's repository)
# --max-*       exit 1 when crashes / unsent records / PSS growth exceed these
#               (defaults 0, 0 and none: the growth is printed, not judged)
# SOAK_KEEP=1   keeps the work folder (logs, config) and says where it is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
minutes=60
build="$source_dir/build"
limits=()
faults=""
arguments=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --faults) faults=1; shift ;;
    --max-crashes | --max-unsent | --max-growth | --max-late | --fault-every) limits+=("$1" "$2"); shift 2 ;;
    *) echo "usage: $0 [--faults] [--minutes N] [--build DIR] [--max-crashes N] [--max-unsent N] [--max-growth PCT]" \
         "[--max-late N] [--fault-every S]" >&2; exit 2 ;;
  esac
done
# The cache's small disk is mounted in a mount namespace of the run's own:
# nobody else sees it, and it goes with the run however the run ends.
if [ -n "$faults" ] && [ "$(id -u)" = 0 ] && [ -z "${HALOSCAPE_SOAK_NAMESPACE:-}" ] && command -v unshare >/dev/null; then
  export HALOSCAPE_SOAK_NAMESPACE=1
  exec unshare --mount --propagation private bash "$0" ${arguments[@]+"${arguments[@]}"}
fi
build="$(cd "$build" && pwd)"
tools=(Xorg xrandr xdotool wmctrl xterm dbus-run-session ffmpeg curl import)
[ -n "$faults" ] && tools+=(pcmanfm)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is needed (scripts/install-deps.sh)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "soak: python3-pyatspi is needed" >&2; exit 1; }

work="$(mktemp -d /tmp/haloscape-soak.XXXXXX)"
mkdir -p "$work/home"
mkdir -m 700 "$work/runtime"
# Everything below, the program and the content service included, keeps to
# a home of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
export XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share"
display=""
contentd=""
cleanup() {
  # The accessibility bus outlives the session bus that started it.
  local pid
  for pid in $(grep -las -F "$work/home/.cache/at-spi" /proc/[0-9]*/cmdline | cut -d/ -f3); do
    kill "$pid" 2>/dev/null || true
  done
  [ -n "$contentd" ] && kill "$contentd" 2>/dev/null || true
  [ -n "$display" ] && bash "$source_dir/tests/support/xorg-dummy/stop.sh" "$display" "$work/x" || true
  mountpoint -q "$work/cachedisk" 2>/dev/null && umount "$work/cachedisk"
  if [ -n "${SOAK_KEEP:-}" ]; then echo "soak: work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A display number of its own, far from the ones developers and tests pick.
display="$(bash "$source_dir/tests/support/free-display.sh" 150 199)"
bash "$source_dir/tests/support/xorg-dummy/start.sh" "$display" "$work/x"
# Asking for the outputs makes the server probe them, so the program sees both
# screens from its start.
DISPLAY="$display" xrandr -q > /dev/null

# The sample content: served by contentd and already downloaded into the
# cache, so switching wallpapers needs no download.
config="$work/config"
cache="$config/haloscapecache"
root="$work/service"
mkdir -p "$config" "$root"
fault_options=()
if [ -n "$faults" ]; then
  fault_options=(--faults --contentd "$build/bin/haloscape-contentd" --contentd-root "$root"
                 --records-file "$work/records")
  if [ -n "${HALOSCAPE_SOAK_NAMESPACE:-}" ]; then
    # Room for the sample content and a little more; the faults fill the rest.
    mkdir -p "$work/cachedisk"
    mount -t tmpfs -o size=48m,mode=0700 soak-cache "$work/cachedisk"
    cache="$work/cachedisk/haloscapecache"
    fault_options+=(--cache-disk "$work/cachedisk")
  fi
fi
"$build/bin/haloscape-contentd" --port 0 --root "$root" --exit-with-parent > "$work/contentd.out" 2> "$work/contentd.err" &
contentd=$!
port=""
for _ in $(seq 1 100); do
  port="$(head -n1 "$work/contentd.out" 2>/dev/null | tr -dc 0-9 || true)"
  [ -n "$port" ] && break
  kill -0 "$contentd" 2>/dev/null || { cat "$work/contentd.err" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "soak: the content service did not start" >&2; exit 1; }
# The catalogue the program holds names the same addresses as the served one.
SAMPLES_SIZE="${SOAK_SAMPLES_SIZE:-640x360}" SAMPLES_BASE_URL="http://127.0.0.1:$port/files" \
  bash "$source_dir/samples/make-samples.sh" "$root" --install "$cache" > "$work/samples.log"
bash "$source_dir/scripts/demo-setup.sh" "$config" "$root" "http://127.0.0.1:$port" "$build" > /dev/null
printf '\n[SETTING]\ncache_dir=%s\ncur_language=zh-cn\nshowscreens_type=2\n' "$cache" >> "$config/config.ini"
if [ -n "$faults" ]; then
  # soak.py runs the service from now on: it kills it and starts it again
  # on the same port, counting records in the same file.
  kill "$contentd"
  wait "$contentd" || true
  contentd=""
fi

# A session bus of its own: the accessibility bus the driver reads the
# dialogs through lives on it.
set +e
DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" dbus-run-session -- /usr/bin/python3 "$here/soak.py" --minutes "$minutes" --program "$build/bin/haloscape" \
  --config "$config" --service "http://127.0.0.1:$port" --work "$work" ${limits[@]+"${limits[@]}"} \
  ${fault_options[@]+"${fault_options[@]}"}
status=$?
set -e
exit "$status"
