#!/usr/bin/env bash
# Start-up: how long after its start haloscape shows the first frame of the
# wallpaper that is already in its cache (the 1920x1080 sample "aurora",
# chosen and downloaded), for four behaviours of the content service:
#   answers  haloscape-contentd answers the release and catalogue requests
#   refuses  nothing listens at the service's address
#   hangs    the service takes the connection and never answers
#   slow     the service answers each request after BENCH_SLOW_MS (3000)
# beside the time chromium --app takes to show the same page with the same
# files. Goal: <= 1.5 s in every case. The frame is found by reading nine
# patches of the screen back from the X server every 5 ms and comparing
# them with the clip's first frame (bench/firstframe.cpp).
#
#   bash bench/run-startup.sh [build dir]
# Environment: BENCH_RUNS (runs per case, default 5; the median is printed
# with the range), BENCH_BIN_DIR (measure the haloscape of another build),
# BENCH_SLOW_MS. Each figure comes with the machine's load average: times
# taken while other work runs are longer for both programs.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
BUILD_DIR="${1:-build}"
RUNS="${BENCH_RUNS:-5}"
SLOW_MS="${BENCH_SLOW_MS:-3000}"
SIZE=1920x1080

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
for pair in chromium:chromium Xvfb:xvfb openbox:openbox xsetroot:x11-xserver-utils ffmpeg:ffmpeg \
  curl:curl xdpyinfo:x11-utils; do
  command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  $SUDO env DEBIAN_FRONTEND=noninteractive flock /tmp/haloscape-apt.lock \
    apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(haloscape-contentd haloscape-bench-firstframe)
[ -z "${BENCH_BIN_DIR:-}" ] && targets+=(haloscape)
nice ninja -C "$BUILD_DIR" "${targets[@]}" >/dev/null
tools="$(cd "$BUILD_DIR/bin" && pwd)"
bin="$(cd "${BENCH_BIN_DIR:-$BUILD_DIR/bin}" && pwd)"

# bench_workdir, start_xvfb, write_config
source "$root/bench/measure.sh"
bench_workdir startup

# ---- content, the page for chromium, the expected frame ---------------------------
echo "making the $SIZE samples ..." >&2
SAMPLES_SIZE=$SIZE bash samples/make-samples.sh "$work/samples" --install "$work/cache" >/dev/null
bash bench/chromium-player.sh "$root/player" "$work/cache/player/state_config.json" "$work/samples/files" \
  "$work/plain" "$work/chromium-player"
ffmpeg -v error -i "$work/plain/aurora_calm.mp4" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/first.rgb"

# The service's files: the catalogue the cache already holds (nothing to
# download) and "no newer version".
mkdir -p "$work/service/api"
cp "$work/samples/catalogue.json" "$work/service/api/getResource.json"
printf '{"has_update":false}\n' >"$work/service/api/getLatestRelease.json"
"$tools/haloscape-contentd" --port 0 --root "$work/service" --exit-with-parent >"$work/contentd.out" 2>"$work/contentd.log" &
pids_to_stop+=($!)
for _ in $(seq 1 100); do [ -s "$work/contentd.out" ] && break; sleep 0.05; done
port="$(head -1 "$work/contentd.out")"
service="http://127.0.0.1:$port"
# A port where nothing listens: one the kernel just handed out and took back.
"$tools/haloscape-contentd" --port 0 --root "$work/service" >"$work/closed.out" 2>/dev/null &
closed_pid=$!
for _ in $(seq 1 100); do [ -s "$work/closed.out" ] && break; sleep 0.05; done
closed_port="$(head -1 "$work/closed.out")"
kill "$closed_pid"
wait "$closed_pid" 2>/dev/null || true

faults() { # JSON switches for both service requests, or "clear"
  curl -s -X DELETE "$service/_control/faults" >/dev/null
  [ "$1" = clear ] && return
  local path
  for path in /mock/956/api/getLatestRelease /cls/backyard/api/getResource; do
    curl -s -f -X POST -d "{\"path\":\"$path\",$1}" "$service/_control/faults" >/dev/null
  done
}

# ---- the X server ---------------------------------------------------------------------
start_xvfb "$SIZE" openbox
# A flat background that no frame of the clip resembles.
xsetroot -solid '#ff00ff'

# first_frame LOG COMMAND...: seconds to the first frame, or "-" when none came.
first_frame() {
  local log="$1"
  shift
  local line
  line="$("$tools/haloscape-bench-firstframe" --reference "$work/first.rgb" --size "$SIZE" --timeout 60 -- "$@" \
    2>>"$log" || true)"
  echo "$line" >>"$log"
  case "$line" in
  "first frame "*) line="${line#first frame }"; echo "${line%% s*}" ;;
  *) echo "-" ;;
  esac
  # Whatever is left of the program's group, and the screen settled back.
  sleep 1
}

run_haloscape() { # CASE BASE_URL
  write_config "$work/config-$1" "$2"
  HALOSCAPE_CONFIG_DIR="$work/config-$1" first_frame "$work/haloscape-$1.log" "$bin/haloscape"
}
run_chromium() {
  first_frame "$work/chromium.log" chromium \
    --app="file://$work/chromium-player/dist/index.html?mode=vesk&value=aurora&debug=2&volume=0" \
    --user-data-dir="$work/chromium-profile" --no-first-run --no-default-browser-check \
    --allow-file-access-from-files --autoplay-policy=no-user-gesture-required --disable-extensions \
    --window-position=0,0 --window-size=1920,1080 --start-fullscreen \
    $([ "$(id -u)" -eq 0 ] && echo --no-sandbox)
}

# summary TIMES...: "median (min-max)" of the numbers, "-" entries counted apart.
summary() {
  printf '%s\n' "$@" | awk '
    $1 == "-" { failed++; next }
    { v[n++] = $1 }
    END {
      if (n == 0) { printf "no frame in %d runs", failed; exit }
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      median = (n % 2) ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2
      printf "%.2f s (%.2f-%.2f)", median, v[0], v[n - 1]
      if (failed) printf ", no frame in %d of %d runs", failed, failed + n
    }'
}
median_of() { summary "$@" | awk '{ print $1 }'; }

# One run of each program first, not counted: the disk cache and the
# profiles are then as warm as on a user's second log-on.
faults clear
run_haloscape warmup "$service" >/dev/null
run_chromium >/dev/null

declare -a t_answers t_refuses t_hangs t_slow t_chromium
echo "Start-up to the first wallpaper frame, sample \"aurora\" $SIZE, $RUNS runs each (median, range)"
echo "  machine: $(nproc) cores, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$RUNS"); do
  # The cases take turns, so a change in the machine's load hits them alike.
  faults clear
  t_answers+=("$(run_haloscape answers "$service")")
  t_refuses+=("$(run_haloscape refuses "http://127.0.0.1:$closed_port")")
  faults '"hang":"1"'
  t_hangs+=("$(run_haloscape hangs "$service")")
  faults "\"delay_ms\":\"$SLOW_MS\""
  t_slow+=("$(run_haloscape slow "$service")")
  faults clear
  t_chromium+=("$(run_chromium)")
done

chromium_median="$(median_of "${t_chromium[@]}")"
if [ "$chromium_median" = no ]; then
  # Without the reference the figures mean nothing.
  echo "chromium --app showed no frame: nothing measured (see its log)" >&2
  exit 1
fi
row() { # NAME TIMES...
  local name="$1"
  shift
  local median ratio=""
  median="$(median_of "$@")"
  if [ "$median" != no ]; then
    ratio="$(echo "scale=2; $median / $chromium_median" | bc -l | sed 's/^\./0./')x chromium"
  fi
  printf '  %-36s %-30s %s\n' "$name" "$(summary "$@")" "$ratio"
}
row "haloscape, service answers" "${t_answers[@]}"
row "haloscape, service refuses" "${t_refuses[@]}"
row "haloscape, service hangs" "${t_hangs[@]}"
row "haloscape, service slow (${SLOW_MS} ms)" "${t_slow[@]}"
printf '  %-36s %s\n' "chromium --app, same page" "$(summary "${t_chromium[@]}")"
echo "  goal: <= 1.5 s in every case"
echo "  load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
