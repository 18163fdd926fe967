#!/usr/bin/env bash
# What the way a page reaches the window costs: the 1920x1080 sample played
# full screen through the widget view that the wallpaper windows use (Qt
# Quick renders into the view's image, the widget paints that into the
# window) against the QML view in a Qt Quick window (rendered straight into
# the window), both on the software path, alternating on the same Xvfb.
# Prints CPU (% of one core) and frames per second of each run, the medians,
# and window / widget. A run whose screen did not move measured nothing: the
# script then ends with status 1.
#
#   bash bench/run-delegate.sh [build dir]
# Environment: BENCH_SECONDS (measured window, default 15), BENCH_WARMUP
# (default 8), BENCH_ROUNDS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
BUILD_DIR="${1:-build}"
SECONDS_MEASURED="${BENCH_SECONDS:-15}"
WARMUP="${BENCH_WARMUP:-8}"
ROUNDS="${BENCH_ROUNDS:-3}"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
nice ninja -C "$BUILD_DIR" haloscape-bench-delegate haloscape-bench-framerate >/dev/null
tools="$(cd "$BUILD_DIR/bin" && pwd)"

# tree_pids, measure, bench_workdir, start_xvfb, ...
source "$root/bench/measure.sh"
bench_workdir delegate

echo "making the 1920x1080 samples ..." >&2
SAMPLES_SIZE=1920x1080 bash samples/make-samples.sh "$work/samples" >/dev/null
# The cache's clips carry two leading bytes that the program's scheme skips;
# a plain page reads a plain copy.
for state in calm glow; do
  tail -c +3 "$work/samples/files/aurora_$state.mp4" >"$work/$state.mp4"
done
cat >"$work/page.html" <<'EOF'
<!doctype html>
<html><body style="margin:0;background:#000;overflow:hidden">
<video id="v" src="calm.mp4" autoplay muted playsinline
       style="width:100vw;height:100vh;object-fit:cover;display:block"></video>
<script>
  // The two states in turn, as the player plays a theme.
  var v = document.getElementById('v');
  v.addEventListener('ended', function () {
    v.src = v.src.indexOf('calm') >= 0 ? 'glow.mp4' : 'calm.mp4';
    v.play();
  });
</script>
</body></html>
EOF

start_xvfb 1920x1080

failed=0
declare -A cpu_runs
for round in $(seq 1 "$ROUNDS"); do
  for mode in widget window; do
    "$tools/haloscape-bench-delegate" "$mode" "$work/page.html" >"$work/$mode.log" 2>&1 &
    pid=$!
    sleep "$WARMUP"
    read -r cpu others fps <<<"$(measure "$pid" 1920x1080+0+0)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ "${fps%.*}" -lt 5 ] 2>/dev/null || [ "$fps" = "-" ]; then
      echo "round $round $mode: the screen did not move (fps $fps): measured nothing" >&2
      failed=1
    fi
    printf 'round %d %-6s %6.2f %% of a core at %s fps (rest of the machine %s %%)\n' \
      "$round" "$mode" "$cpu" "$fps" "$others"
    cpu_runs[$mode]+="$cpu "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
widget="$(echo "${cpu_runs[widget]}" | median)"
window="$(echo "${cpu_runs[window]}" | median)"
echo "median: widget view $widget %, QML view in a Qt Quick window $window %"
awk -v a="$window" -v b="$widget" 'BEGIN { if (b > 0) printf "window / widget: %.2fx\n", a / b }'
exit "$failed"
