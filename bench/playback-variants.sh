#!/usr/bin/env bash
# Playing the 1920x1080 sample "aurora" full screen (Xvfb + openbox), in
# several variants of the program taken in turn, round after round, so that
# a machine whose load drifts weighs on every variant alike: CPU of the
# process tree (% of one core), frames per second shown, and PSS by kind of
# process (program, renderer, zygote, GPU, utility) with its private and
# anonymous parts, the median of the rounds of each variant.
#
#   bash bench/playback-variants.sh [build dir] NAME=SETTING...
#
# A SETTING is "-" (the build as it is), "bin:DIR" (the haloscape of another
# build) or "env:VAR=VALUE[,VAR=VALUE...]" (the build with those variables,
# e.g. env:QTWEBENGINE_CHROMIUM_FLAGS=--enable-low-end-device-mode, which the program
# adds its own switches to). Environment: BENCH_SECONDS (measured window,
# default 20), BENCH_WARMUP (default 12), BENCH_ROUNDS (default 3).
#
#   bash bench/playback-variants.sh build now=- lowend=env:QTWEBENGINE_CHROMIUM_FLAGS=--enable-low-end-device-mode
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
BUILD_DIR="build"
if [ $# -gt 0 ] && [[ "$1" != *=* ]]; then
  BUILD_DIR="$1"
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [build dir] NAME=SETTING..." >&2; exit 2; }
SECONDS_MEASURED="${BENCH_SECONDS:-20}"
WARMUP="${BENCH_WARMUP:-12}"
ROUNDS="${BENCH_ROUNDS:-3}"
nice ninja -C "$BUILD_DIR" haloscape haloscape-bench-framerate >/dev/null
tools="$(cd "$BUILD_DIR/bin" && pwd)"

# tree_pids, measure, pss_summary, bench_workdir, start_xvfb, ...
source "$root/bench/measure.sh"
bench_workdir variants

echo "making the 1920x1080 samples ..." >&2
SAMPLES_SIZE=1920x1080 bash samples/make-samples.sh "$work/samples" --install "$work/cache" >/dev/null
start_xvfb 1920x1080 openbox

names=()
declare -A setting
for pair in "$@"; do
  names+=("${pair%%=*}")
  setting["${pair%%=*}"]="${pair#*=}"
done

run_variant() { # NAME ROUND -> "cpu fps pss-summary"
  local name="$1" round="$2" value="${setting[$1]}" bin="$tools" pid config="$work/config-$1-$2"
  local environment=()
  case "$value" in
    bin:*) bin="$(cd "${value#bin:}" && pwd)" ;;
    env:*) IFS=',' read -r -a environment <<<"${value#env:}" ;;
    -) ;;
    *) echo "unknown setting $value" >&2; return 1 ;;
  esac
  write_config "$config"
  pid="$(env "${environment[@]}" HALOSCAPE_CONFIG_DIR="$config" "$bin/haloscape" >"$work/$name-$round.log" 2>&1 &
    echo $!)"
  sleep "$WARMUP"
  local cpu rest fps pss
  read -r cpu rest fps < <(measure "$pid" 1920x1080+0+0)
  # Memory swings with what the player buffers at the moment: the middle
  # of three readings two seconds apart.
  pss="$(for _ in 1 2 3; do pss_summary "$pid"; sleep 2; done | sort -n | sed -n 2p)"
  local pids
  pids="$(tree_pids "$pid")"
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 $pids 2>/dev/null || true
  echo "$cpu $fps $rest $pss"
}

echo "Variants, sample \"aurora\" 1920x1080 full screen, CPU over ${SECONDS_MEASURED} s, $ROUNDS rounds"
echo "  machine: $CORES cores, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$ROUNDS"); do
  for name in "${names[@]}"; do
    line="$(run_variant "$name" "$round")"
    printf '  round %d %-18s %s   (load %s)\n' "$round" "$name" "$line" "$(cut -d' ' -f1 /proc/loadavg)"
    echo "$name $line" >>"$work/results"
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "Medians of the rounds:"
for name in "${names[@]}"; do
  cpu="$(awk -v n="$name" '$1 == n { print $2 }' "$work/results" | median)"
  fps="$(awk -v n="$name" '$1 == n { print $3 }' "$work/results" | median)"
  pss="$(awk -v n="$name" '$1 == n { print $5 }' "$work/results" | median)"
  own="$(awk -v n="$name" '$1 == n { print $8 }' "$work/results" | median)"
  anon="$(awk -v n="$name" '$1 == n { print $11 }' "$work/results" | median)"
  printf '  %-18s %6s %% of one core at %s fps, PSS %s MB, private %s MB, anonymous %s MB\n' \
    "$name" "$cpu" "$fps" "$pss" "$own" "$anon"
done
echo "  load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
