#!/usr/bin/env bash
# The Wayland part of bench/run-playback.sh, run inside a headless sway with
# two 1280x720 outputs (tests/support/own-wayland.sh sway): the program and
# its wallpaper host playing "aurora" on one output and on two, the same
# while a full-screen window covers each output (weston-terminal, a real
# Wayland program), and the PSS of every process of the program.
#
#   bench/playback-wayland.sh BIN_DIR CACHE_DIR WORK_DIR
# Environment as run-playback.sh (BENCH_SECONDS, BENCH_WARMUP).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$1" cache="$2" work="$3"
SECONDS_MEASURED="${BENCH_SECONDS:-20}"
WARMUP="${BENCH_WARMUP:-12}"
source "$root/bench/measure.sh"

write_config() { # DIR SCREENS_TYPE
  mkdir -p "$1"
  cat >"$1/config.ini" <<CONF
[SETTING]
cache_dir=$cache
cur_sel_res_type=0
cur_sel_res_id=aurora
is_voiced=false
remote_debugging_port=0
showscreens_type=$2
showscreen_index=0
CONF
}
start_haloscape() { # CONFIG_DIR LOG -> pid
  HALOSCAPE_CONFIG_DIR="$1" "$bin/haloscape" >"$2" 2>&1 &
  echo $!
}
stop_haloscape() { # PID CONFIG_DIR
  HALOSCAPE_CONFIG_DIR="$2" "$bin/haloscape" --quit >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 $(tree_pids "$1") 2>/dev/null || true
}
moves() { # OUTPUT: whether what the output shows changes
  grim -o "$1" "$work/wa.png"
  sleep 0.7
  grim -o "$1" "$work/wb.png"
  local diff
  diff="$(compare -metric AE "$work/wa.png" "$work/wb.png" null: 2>&1 || true)"
  [ "${diff%% *}" != "0" ] && echo moving || echo still
}
settle() { # OUTPUT...: the warm-up, then until every output plays (at most 90 s more)
  sleep "$WARMUP"
  local output waited=0
  for output in "$@"; do
    while [ "$(moves "$output")" != moving ] && [ $waited -lt 90 ]; do
      sleep 1
      waited=$((waited + 2))
    done
  done
}
row() { printf '  %-44s %8s %% of one core   (rest of machine %s %%)\n' "$1" "$2" "$3"; }
ratio() { echo "scale=2; $1 / $2" | bc -l | sed 's/^\./0./'; }

echo "Wayland (sway 1.7 headless, pixman; two outputs of 1280x720), CPU time over ${SECONDS_MEASURED} s"

write_config "$work/wl-one" 1
pid="$(start_haloscape "$work/wl-one" "$work/wl-one.log")"
settle HEADLESS-1
state_one="output 1 $(moves HEADLESS-1), output 2 $(moves HEADLESS-2)"
read -r one_cpu one_rest < <(measure "$pid")
stop_haloscape "$pid" "$work/wl-one"

write_config "$work/wl-two" 2
pid="$(start_haloscape "$work/wl-two" "$work/wl-two.log")"
settle HEADLESS-1 HEADLESS-2
echo "  haloscape: $(grep -m1 -o 'Rendering: .*' "$work/wl-two.log" || echo 'no rendering line in the log')"
state_two="output 1 $(moves HEADLESS-1), output 2 $(moves HEADLESS-2)"
read -r two_cpu two_rest < <(measure "$pid")
two_pss="$(pss_mb "$pid")"

# A full-screen terminal on each output.
terminals=()
for output in HEADLESS-1 HEADLESS-2; do
  weston-terminal >/dev/null 2>&1 &
  terminals+=($!)
  # Once sway manages its window.
  for _ in $(seq 1 200); do
    swaymsg -t get_tree | grep -q "\"pid\": ${terminals[-1]}," && break
    sleep 0.1
  done
  swaymsg "[pid=${terminals[-1]}] move container to output $output, fullscreen enable" >/dev/null || true
done
sleep 5
read -r cov_cpu cov_rest < <(measure "$pid")
kill "${terminals[@]}" 2>/dev/null || true
stop_haloscape "$pid" "$work/wl-two"

row "haloscape, one output ($state_one)" "$one_cpu" "$one_rest"
row "haloscape, two outputs ($state_two)" "$two_cpu" "$two_rest"
row "haloscape, two outputs, both covered" "$cov_cpu" "$cov_rest"
echo "  two / one                    $(ratio "$two_cpu" "$one_cpu")x   (X11 goal <= 1.6)"
echo "  covered / playing            $(ratio "$cov_cpu" "$two_cpu")x"
echo "  PSS, all processes, 2 outputs $two_pss MB"
