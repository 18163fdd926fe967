#!/usr/bin/env bash
# Installs what Haloscape needs, builds it, starts the local content service
# with the sample catalogue and starts the wallpaper against it.
# In a desktop session (X11 or Wayland) it runs there; without one it runs on
# a private Xvfb (with openbox) and saves a screenshot of the desktop once the
# wallpaper has started.
#
# HALOSCAPE_SCREENSHOT   where the screenshot goes (default build/screenshots/first-start-<time>.png)
# HALOSCAPE_RUN_SECONDS  end the program this many seconds after the screenshot (default: keep running)
# HALOSCAPE_CONFIG_DIR   folder of config.ini and the cache (default: beside the program, build/bin)
# HALOSCAPE_DEMO_ROOT    the content service's folder (default build/demo-service)
# HALOSCAPE_SKIP_BUILD=1 neither installs nor builds (the build tree is ready)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${HALOSCAPE_BUILD_DIR:-build}"
bin="$build/bin"
root="${HALOSCAPE_DEMO_ROOT:-$build/demo-service}"

# Second stage, on the X server: the program, and the screenshot.
if [ "${1:-}" = "--on-x" ]; then
  shot="$2"
  log="$root/haloscape.log"
  "$bin/haloscape" > >(tee "$log") 2>&1 &
  program=$!
  trap 'kill "$program" 2>/dev/null || true' INT TERM
  for _ in $(seq 1 240); do
    grep -q 'wallpaper started' "$log" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.5
  done
  # Time for the page to load and the first frames to play.
  sleep "${HALOSCAPE_SHOT_DELAY:-8}"
  mkdir -p "$(dirname "$shot")"
  if import -window root "$shot" 2>/dev/null; then
    echo "run: screenshot of the desktop: $shot"
  else
    echo "run: no screenshot could be taken" >&2
  fi
  if [ -n "${HALOSCAPE_RUN_SECONDS:-}" ]; then
    sleep "$HALOSCAPE_RUN_SECONDS"
    kill -TERM "$program" 2>/dev/null || true
  fi
  set +e
  wait "$program"
  exit $?
fi

if [ -z "${HALOSCAPE_SKIP_BUILD:-}" ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh
fi

mkdir -p "$root"
rm -f "$root/contentd.out"
# The content service lives as long as this script (and dies with it).
"$bin/haloscape-contentd" --port 0 --root "$(cd "$root" && pwd)" --exit-with-parent > "$root/contentd.out" 2> "$root/contentd.err" &
contentd=$!
trap 'kill "$contentd" 2>/dev/null || true; wait "$contentd" 2>/dev/null || true' EXIT
port=""
for _ in $(seq 1 100); do
  port="$(head -n1 "$root/contentd.out" 2>/dev/null | tr -dc 0-9 || true)"
  [ -n "$port" ] && break
  kill -0 "$contentd" 2>/dev/null || { cat "$root/contentd.err" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "run: the content service did not start" >&2; exit 1; }
bash scripts/demo-setup.sh "${HALOSCAPE_CONFIG_DIR:-$bin}" "$root" "http://127.0.0.1:$port" "$build"

set +e
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -z "${HALOSCAPE_FORCE_XVFB:-}" ]; then
  "$bin/haloscape"
else
  shot="${HALOSCAPE_SCREENSHOT:-$build/screenshots/first-start-$(date +%Y%m%d-%H%M%S).png}"
  HALOSCAPE_FORCE_XVFB=1 bash scripts/with-x.sh bash scripts/run.sh --on-x "$shot"
fi
