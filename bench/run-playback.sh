#!/usr/bin/env bash
# What playing a wallpaper costs, against the obvious references, from one run:
#   - CPU time of haloscape (all its processes) playing the 1920x1080 sample
#     "aurora" full screen, against `chromium --app` on the same player page
#     and the same files at the same window size (goal <= 0.85x), and against
#     `mpv` on the same files (reported);
#   - the same haloscape run while a window covers the whole desktop (goal
#     < 0.5 % of one core) and while the wallpaper is hidden from the tray
#     menu (goal < 1 %);
#   - total PSS of all haloscape processes for one screen (goal <= 230 MB);
#   - haloscape on two 1280x720 screens in the mode that copies the wallpaper
#     to every screen, against one (goal <= 1.3x), on the Xorg dummy server
#     of tests/support/xorg-dummy.
# A part that measured nothing (no wallpaper window, a screen that did not
# move) says so, and the script then ends with status 1.
# CPU is the CPU time of each process tree over the same window, as % of one
# core; the load of the rest of the machine over each window is printed
# beside it, since other work on the machine makes the figures swing.
#
#   bash bench/run-playback.sh [build dir]
# Environment: BENCH_SECONDS (measured window, default 20), BENCH_WARMUP
# (seconds from start to the window, default 12), BENCH_DUAL_DISPLAY (X
# display number of the two-screen server, default the build's
# HALOSCAPE_DUAL_SCREEN_DISPLAY), BENCH_SKIP_DUAL=1 leaves that part out,
# BENCH_SKIP_WAYLAND=1 the Wayland part (bench/playback-wayland.sh on a
# headless sway: one output against two, covered, PSS),
# BENCH_BIN_DIR measures the haloscape of another build (e.g. an older one)
# instead of building this one, BENCH_COMPARE_BIN_DIR measures another build
# too, in the same go (one screen playing and the Wayland one and two
# outputs), for a before/after. PSS is printed by kind of process as well
# (program, wallpaper host, renderer, zygote, GPU, utility), for chromium too.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
BUILD_DIR="${1:-build}"
SECONDS_MEASURED="${BENCH_SECONDS:-20}"
WARMUP="${BENCH_WARMUP:-12}"

# ---- reference programs and build ------------------------------------------
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
for pair in chromium:chromium mpv:mpv trayer:trayer xdotool:xdotool Xvfb:xvfb openbox:openbox \
  xterm:xterm import:imagemagick xrandr:x11-xserver-utils ffmpeg:ffmpeg; do
  command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  # Other builds on the machine may run apt at the same time.
  $SUDO env DEBIAN_FRONTEND=noninteractive flock /tmp/haloscape-apt.lock \
    apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(haloscape-bench-framerate)
[ -z "${BENCH_BIN_DIR:-}" ] && targets+=(haloscape)
nice ninja -C "$BUILD_DIR" "${targets[@]}" >/dev/null
tools="$(cd "$BUILD_DIR/bin" && pwd)"
bin="$(cd "${BENCH_BIN_DIR:-$BUILD_DIR/bin}" && pwd)"
[ -n "${BENCH_COMPARE_BIN_DIR:-}" ] && export BENCH_COMPARE_BIN_DIR="$(cd "$BENCH_COMPARE_BIN_DIR" && pwd)"
dual_display="${BENCH_DUAL_DISPLAY:-$(sed -n 's/^HALOSCAPE_DUAL_SCREEN_DISPLAY:STRING=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)}"

work="$(mktemp -d "${TMPDIR:-/tmp}/haloscape-bench-playback.XXXXXX")"
pids_to_stop=()
xorg_state=""
cleanup() {
  local pid
  for pid in "${pids_to_stop[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  [ -n "$xorg_state" ] && bash "$root/tests/support/xorg-dummy/stop.sh" ":$dual_display" "$xorg_state" || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# ---- content ------------------------------------------------------------------
echo "making the 1920x1080 samples ..." >&2
SAMPLES_SIZE=1920x1080 bash samples/make-samples.sh "$work/samples" --install "$work/cache" >/dev/null
# The references play the same clips, from a copy of the player page made
# for chromium.
bash bench/chromium-player.sh "$root/player" "$work/cache/player/state_config.json" "$work/samples/files" \
  "$work/plain" "$work/chromium-player"

# ---- measuring ------------------------------------------------------------------
# tree_pids, ticks_of, machine_ticks, measure, pss_mb, write_config
source "$root/bench/measure.sh"
# Whether the screen changes: two grabs of the middle of the root window.
screen_moves() {
  import -display "$DISPLAY" -window root -crop 400x300+400+300 "$work/a.png" 2>/dev/null
  sleep 0.7
  import -display "$DISPLAY" -window root -crop 400x300+400+300 "$work/b.png" 2>/dev/null
  local diff
  diff="$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)"
  [ "${diff%% *}" != "0" ] && echo moving || echo still
}

wallpaper_windows() { # WxH: how many haloscape windows of that size are mapped
  xdotool search --onlyvisible --classname haloscape 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p'
  done | grep -c "^$1\$" || true
}

start_x() { # DISPLAY WxH: Xvfb + openbox + trayer
  Xvfb "$1" -screen 0 "${2}x24" -nolisten tcp >/dev/null 2>&1 &
  pids_to_stop+=($!)
  export DISPLAY="$1"
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids_to_stop+=($!)
  # A real tray, so the wallpaper can be hidden from its menu as a user does.
  trayer --edge bottom --align right --widthtype pixel --width 40 --heighttype pixel --height 40 \
    --SetDockType true >/dev/null 2>&1 &
  pids_to_stop+=($!)
  sleep 1
}

start_haloscape() { # CONFIG_DIR LOG -> pid
  HALOSCAPE_CONFIG_DIR="$1" "$bin/haloscape" >"$2" 2>&1 &
  echo $!
}
stop_tree() {
  local pid="$1" pids
  pids="$(tree_pids "$pid")"
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 $pids 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

row() { # NAME CPU REST FPS
  printf '  %-44s %6s %% of one core at %-11s fps   (rest of machine %s %%)\n' "$1" "$2" "$4" "$3"
}
ratio() { echo "scale=2; $1 / $2" | bc -l | sed 's/^\./0./'; }

# ---- one 1920x1080 screen ---------------------------------------------------------
FULL=1920x1080+0+0
start_x "$(bash "$root/tests/support/free-display.sh" 90 140)" 1920x1080
echo "Playback cost, sample \"aurora\" 1920x1080 30 fps, full screen 1920x1080, CPU time over ${SECONDS_MEASURED} s"
echo "  machine: $CORES cores, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"

# Another build playing the same, first, for a before/after in one go.
if [ -n "${BENCH_COMPARE_BIN_DIR:-}" ]; then
  write_config "$work/config-compared"
  kpid="$(HALOSCAPE_CONFIG_DIR="$work/config-compared" "$BENCH_COMPARE_BIN_DIR/haloscape" \
    >"$work/compared.log" 2>&1 & echo $!)"
  sleep "$WARMUP"
  compared_state="$(screen_moves)"
  read -r k_cpu k_rest k_fps < <(measure "$kpid" "$FULL")
  k_pss_parts="$(pss_summary "$kpid")"
  stop_tree "$kpid"
fi

write_config "$work/config-one"
hpid="$(start_haloscape "$work/config-one" "$work/haloscape.log")"
sleep "$WARMUP"
playing_state="$(screen_moves)"
shown_windows="$(wallpaper_windows 1920x1080)"
echo "  haloscape: $(grep -m1 -o 'Rendering: .*' "$work/haloscape.log" || echo 'no rendering line in the log'); screen $playing_state"
echo "  wallpaper windows shown: $shown_windows"
read -r h_cpu h_rest h_fps < <(measure "$hpid" "$FULL")
h_pss="$(pss_mb "$hpid")"
h_pss_parts="$(pss_summary "$hpid")"

# Covered: a full-screen window over the desktop; the next coverage poll
# (every 3 s) pauses the page.
xterm -fullscreen -e sleep 600 2>/dev/null &
cover_pid=$!
sleep 6
read -r c_cpu c_rest c_fps < <(measure "$hpid" "$FULL")
kill "$cover_pid" 2>/dev/null || true
wait "$cover_pid" 2>/dev/null || true
sleep 5

# Hidden from the tray: right click on the tray icon, second entry.
hidden="no tray icon"
tray_window="$(xdotool search --onlyvisible --class trayer 2>/dev/null | head -1 || true)"
if [ -n "$tray_window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$tray_window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 1
  xdotool key Down Down Return
  sleep 3
  hidden="$(wallpaper_windows 1920x1080) wallpaper windows shown"
fi
read -r t_cpu t_rest t_fps < <(measure "$hpid" "$FULL")
stop_tree "$hpid"

# chromium --app on the same page and files, same window size.
chromium --app="file://$work/chromium-player/dist/index.html?mode=vesk&value=aurora&debug=2&volume=0" \
  --user-data-dir="$work/chromium-profile" --no-first-run --no-default-browser-check \
  --allow-file-access-from-files --autoplay-policy=no-user-gesture-required --disable-extensions \
  --window-position=0,0 --window-size=1920,1080 --start-fullscreen $([ "$(id -u)" -eq 0 ] && echo --no-sandbox) \
  >"$work/chromium.log" 2>&1 &
cpid=$!
sleep "$WARMUP"
chromium_state="screen $(screen_moves)"
read -r r_cpu r_rest r_fps < <(measure "$cpid" "$FULL")
r_pss_parts="$(pss_summary "$cpid")"
stop_tree "$cpid"

# mpv on the same files, full screen.
mpv --vo=x11 --fs --hwdec=no --no-audio --loop-playlist=inf --really-quiet \
  "$work/plain/aurora_calm.mp4" "$work/plain/aurora_glow.mp4" >"$work/mpv.log" 2>&1 &
mpid=$!
sleep 5
mpv_state="screen $(screen_moves)"
read -r m_cpu m_rest m_fps < <(measure "$mpid" "$FULL")
stop_tree "$mpid"

row "haloscape playing" "$h_cpu" "$h_rest" "$h_fps"
[ -n "${k_cpu:-}" ] && row "compared build playing (screen $compared_state)" "$k_cpu" "$k_rest" "$k_fps"
row "chromium --app, same page ($chromium_state)" "$r_cpu" "$r_rest" "$r_fps"
row "mpv --vo=x11, same files ($mpv_state)" "$m_cpu" "$m_rest" "$m_fps"
row "haloscape covered" "$c_cpu" "$c_rest" "$c_fps"
row "haloscape hidden from the tray ($hidden)" "$t_cpu" "$t_rest" "$t_fps"
if [ "$shown_windows" -ne 1 ] || [ "$playing_state" != moving ] || [ "$chromium_state" != "screen moving" ]; then
  # A wallpaper that did not play, or a reference that did not, makes every
  # ratio below meaningless.
  echo "  one screen: nothing measured (haloscape: $shown_windows windows, screen $playing_state; chromium: $chromium_state)"
  measured_nothing=1
fi
echo "  haloscape / chromium --app   $(ratio "$h_cpu" "$r_cpu")x   (goal <= 0.85)"
echo "  haloscape / mpv              $(ratio "$h_cpu" "$m_cpu")x   (reported)"
[ -n "${k_cpu:-}" ] && echo "  haloscape / compared build   $(ratio "$h_cpu" "$k_cpu")x"
echo "  covered                      $c_cpu %   (goal < 0.5)"
echo "  hidden                       $t_cpu %   (goal < 1)"
echo "  PSS, all processes, 1 screen $h_pss MB   (goal <= 230)"
echo "  PSS by process, haloscape    $h_pss_parts"
echo "  PSS by process, chromium     $r_pss_parts"
[ -n "${k_pss_parts:-}" ] && echo "  PSS by process, compared     $k_pss_parts"

# ---- two screens against one (1280x720 each) ---------------------------------------
if [ -z "${BENCH_SKIP_DUAL:-}" ] && [ -n "$dual_display" ]; then
  xorg_state="$work/xorg-dummy"
  if bash "$root/tests/support/xorg-dummy/start.sh" ":$dual_display" "$xorg_state" >/dev/null 2>&1; then
    export DISPLAY=":$dual_display"
    # A full query makes the server probe its outputs, so the program finds
    # both screens at start.
    xrandr -q >/dev/null
    # Both screens, then the same server with the wallpaper on the first
    # screen only (the single-screen mode of the settings).
    # Every screen showing the wallpaper (the copy mode of the settings):
    # without a stored choice the program would ask with a dialog first.
    write_config "$work/config-dual-two"
    printf 'showscreens_type=2\n' >>"$work/config-dual-two/config.ini"
    hpid="$(start_haloscape "$work/config-dual-two" "$work/haloscape-two.log")"
    sleep "$WARMUP"
    windows="$(wallpaper_windows 1280x720)"
    read -r two_cpu two_rest two_fps < <(measure "$hpid" 1280x720+0+0 1280x720+1280+0)
    stop_tree "$hpid"
    write_config "$work/config-dual-one"
    printf 'showscreens_type=1\nshowscreen_index=0\n' >>"$work/config-dual-one/config.ini"
    hpid="$(start_haloscape "$work/config-dual-one" "$work/haloscape-one.log")"
    sleep "$WARMUP"
    window="$(wallpaper_windows 1280x720)"
    read -r one_cpu one_rest one_fps < <(measure "$hpid" 1280x720+0+0 1280x720+1280+0)
    stop_tree "$hpid"
    echo "Two screens against one, 1280x720 each (Xorg dummy :$dual_display)"
    row "haloscape, one screen ($window windows)" "$one_cpu" "$one_rest" "$one_fps"
    row "haloscape, two screens ($windows windows)" "$two_cpu" "$two_rest" "$two_fps"
    if [ "$window" -ne 1 ] || [ "$windows" -ne 2 ]; then
      echo "  two / one: nothing measured, the wallpaper windows were not there (logs: haloscape-one.log, haloscape-two.log)"
      measured_nothing=1
    else
      echo "  two / one                    $(ratio "$two_cpu" "$one_cpu")x   (goal <= 1.3)"
    fi
  else
    echo "two screens: the Xorg dummy server did not start on :$dual_display (see tests/support/xorg-dummy)"
    measured_nothing=1
  fi
fi
# ---- Wayland: the same sample on a headless sway --------------------------------------
if [ -z "${BENCH_SKIP_WAYLAND:-}" ]; then
  if [ -x "$bin/haloscape-wallpaper-host" ] && command -v sway >/dev/null; then
    # A 1280x720 copy of the samples, as on the two X11 screens above.
    SAMPLES_SIZE=1280x720 bash samples/make-samples.sh "$work/samples-720" --install "$work/cache-720" >/dev/null
    BENCH_SECONDS="$SECONDS_MEASURED" BENCH_WARMUP="$WARMUP" \
      bash "$root/tests/support/own-wayland.sh" sway \
      bash "$root/bench/playback-wayland.sh" "$bin" "$work/cache-720" "$work" || echo "Wayland: the run failed"
  else
    echo "Wayland: no wallpaper host in this build or no sway; left out"
  fi
fi
echo "  load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${measured_nothing:-}" ]; then
  logs="$(mktemp -d "${TMPDIR:-/tmp}/haloscape-bench-playback-logs.XXXXXX")"
  cp "$work"/*.log "$logs"/ 2>/dev/null || true
  echo "some figures measured nothing (see above); the programs' logs are in $logs" >&2
  exit 1
fi
