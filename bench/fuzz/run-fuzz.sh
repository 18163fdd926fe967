#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; bench/fuzz/CMakeLists.txt) and runs each for a
# while from its seeds, then prints per target the inputs run, the coverage
# reached and every finding with the input that caused it.
#
#   bash bench/fuzz/run-fuzz.sh [--seconds N] [--jobs J] [--build-dir DIR] [TARGET...]
#
# --seconds   how long each target runs (default 60)
# --jobs      how many targets run at the same time (default 1)
# --build-dir where the targets are built and run (default build/fuzz)
# TARGET      only these (names as in corpus/; default all)
#
# The inputs a run finds go to <build-dir>/runs/<target>/corpus, so the next
# run starts from them too; the seeds in corpus/ are never written.
# Exit status 1 when any target found something.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds=60
jobs=1
build_dir="$root/build/fuzz"
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build-dir) build_dir="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "run-fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$here"/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

clangxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$clangxx" ]; then
  echo "run-fuzz.sh: clang++ is missing (bash scripts/install-deps.sh installs it)" >&2
  exit 2
fi

mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"
started=$(date +%s)
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" >/dev/null
cmake --build "$build_dir" -- -j"$(nproc)" | grep -v '^\[' || true
cmake --build "$build_dir" -- -j"$(nproc)" >/dev/null
echo "fuzz targets built in $(( $(date +%s) - started )) s (load $(cut -d' ' -f1-3 /proc/loadavg))"

# The files the targets make (settings, caches, sandboxes) go to memory when
# it can hold them: on a disk every folder made and removed waits for it.
scratch_root="$build_dir/runs"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_root=/dev/shm
fi

# One target: runs it, then writes its summary line to <run>/summary.
run_target() {
  local target="$1"
  local run="$build_dir/runs/$target"
  local binary="$build_dir/fuzz_$target"
  mkdir -p "$run/corpus" "$run/findings"
  local scratch
  scratch="$(mktemp -d "$scratch_root/haloscape-fuzz-$target.XXXXXX")"
  # Value profiles guide the mutator through comparisons as well as edges.
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -max_len=65536 -use_value_profile=1
                 -print_final_stats=1 -artifact_prefix="$run/findings/")
  [ -f "$here/dict/$target.dict" ] && options+=(-dict="$here/dict/$target.dict")
  local before
  before=$(find "$run/findings" -type f | wc -l)
  # A session of its own: no terminal for anything in a dump or archive to open.
  set +e
  TMPDIR="$scratch" \
    ASAN_OPTIONS="abort_on_error=1:detect_leaks=0:symbolize=1:${ASAN_OPTIONS:-}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
    setsid --wait "$binary" "${options[@]}" "$run/corpus" "$here/corpus/$target" \
    </dev/null >"$run/log" 2>&1
  local status=$?
  set -e
  chmod -R u+rwX "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
  local runs coverage features corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$run/log" | tail -1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$run/log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$run/corpus" -type f | wc -l)
  local found=()
  while IFS= read -r file; do
    found+=("$file")
  done < <(find "$run/findings" -type f -newer "$run/log.start" 2>/dev/null || true)
  {
    printf '%-18s runs %10s  coverage %5s edges %6s features  corpus %5s  exit %s\n' \
      "$target" "${runs:-?}" "${coverage:-?}" "${features:-?}" "$corpus" "$status"
    for file in "${found[@]}"; do
      printf '    FINDING %s\n' "$file"
    done
    if [ "$status" -ne 0 ] && [ ${#found[@]} -eq 0 ]; then
      printf '    FAILED without a saved input; see %s\n' "$run/log"
    fi
    if [ "$status" -ne 0 ]; then
      grep -m1 -E 'ERROR: |runtime error|==fuzz==|qFatal' "$run/log" | sed 's/^/    /' || true
    fi
  } >"$run/summary"
  [ "$status" -eq 0 ]
}

for target in "${targets[@]}"; do
  if [ ! -d "$here/corpus/$target" ]; then
    echo "run-fuzz.sh: no target $target" >&2
    exit 2
  fi
  mkdir -p "$build_dir/runs/$target"
  touch "$build_dir/runs/$target/log.start"
done

echo "running ${#targets[@]} target(s), $seconds s each, $jobs at a time (load $(cut -d' ' -f1-3 /proc/loadavg))"
failed=0
pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done
for target in "${targets[@]}"; do
  cat "$build_dir/runs/$target/summary"
  if grep -q -E 'FINDING|FAILED' "$build_dir/runs/$target/summary"; then
    failed=1
  fi
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
