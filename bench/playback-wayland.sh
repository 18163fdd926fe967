#!/usr/bin/env bash
# The Wayland part of bench/run-playback.sh, run inside a headless sway with
# two 1280x720 outputs (tests/support/own-wayland.sh sway): the program and
# its wallpaper host playing "aurora" on one output and on two, the same
# while a full-screen window covers each output (weston-terminal, a real
# Wayland program), and the PSS of the program's processes by kind.
#
#   bench/playback-wayland.sh BIN_DIR CACHE_DIR WORK_DIR
# Environment as run-playback.sh (BENCH_SECONDS, BENCH_WARMUP,
# BENCH_COMPARE_BIN_DIR: another build's one and two outputs first, in the
# same session).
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
# The build that runs: run_bin, set by one_and_two.
start_haloscape() { # CONFIG_DIR LOG -> pid
  HALOSCAPE_CONFIG_DIR="$1" "$run_bin/haloscape" >"$2" 2>&1 &
  echo $!
}
stop_haloscape() { # PID CONFIG_DIR
  HALOSCAPE_CONFIG_DIR="$2" "$run_bin/haloscape" --quit >/dev/null 2>&1 || true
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
echo "  load average at start $(cut -d' ' -f1-3 /proc/loadavg)"

# one_and_two BIN NAME: one output, then two (copy mode); sets one_cpu,
# one_rest, two_cpu, two_rest, the outputs' states, PSS and, while the two
# play, the pid of the program (two_pid) and its config (two_config).
one_and_two() {
  local name="$2" pid
  run_bin="$1"
  write_config "$work/wl-one-$name" 1
  pid="$(start_haloscape "$work/wl-one-$name" "$work/wl-one-$name.log")"
  settle HEADLESS-1
  state_one="output 1 $(moves HEADLESS-1), output 2 $(moves HEADLESS-2)"
  read -r one_cpu one_rest < <(measure "$pid")
  one_pss="$(pss_summary "$pid")"
  stop_haloscape "$pid" "$work/wl-one-$name"

  write_config "$work/wl-two-$name" 2
  two_config="$work/wl-two-$name"
  two_pid="$(start_haloscape "$two_config" "$work/wl-two-$name.log")"
  settle HEADLESS-1 HEADLESS-2
  echo "  $name: $(grep -m1 -o 'Rendering: .*' "$work/wl-two-$name.log" || echo 'no rendering line in the log');" \
    "$(grep -c 'the page plays on' "$work/wl-two-$name.log" || true) page(s) for two outputs"
  state_two="output 1 $(moves HEADLESS-1), output 2 $(moves HEADLESS-2)"
  read -r two_cpu two_rest < <(measure "$two_pid")
  two_pss="$(pss_summary "$two_pid")"
}

# Another build first, in the same session, for a before/after in one go.
if [ -n "${BENCH_COMPARE_BIN_DIR:-}" ]; then
  one_and_two "$BENCH_COMPARE_BIN_DIR" compared
  stop_haloscape "$two_pid" "$two_config"
  row "compared build, one output ($state_one)" "$one_cpu" "$one_rest"
  row "compared build, two outputs ($state_two)" "$two_cpu" "$two_rest"
  echo "  compared build: two / one    $(ratio "$two_cpu" "$one_cpu")x   (load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "  compared build: PSS, 1 output $one_pss"
  echo "  compared build: PSS, 2 outputs $two_pss"
  compared_two_cpu="$two_cpu"
fi

one_and_two "$bin" haloscape
pid="$two_pid"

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
stop_haloscape "$pid" "$two_config"

row "haloscape, one output ($state_one)" "$one_cpu" "$one_rest"
row "haloscape, two outputs ($state_two)" "$two_cpu" "$two_rest"
row "haloscape, two outputs, both covered" "$cov_cpu" "$cov_rest"
echo "  two / one                    $(ratio "$two_cpu" "$one_cpu")x   (goal <= 1.3)"
[ -n "${compared_two_cpu:-}" ] &&
  echo "  two outputs, this / compared $(ratio "$two_cpu" "$compared_two_cpu")x"
echo "  covered / playing            $(ratio "$cov_cpu" "$two_cpu")x"
echo "  PSS, 1 output                $one_pss"
echo "  PSS, 2 outputs               $two_pss"
echo "  load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
