#!/usr/bin/env bash
# Builds and runs the transfer benchmark: the download engine against curl
# (one 500 MB file, then 8 files in parallel), MD5 against md5sum, the cache
# migration against cp -a, and the engine's memory during the big download.
# Files go to a temporary folder under ${TMPDIR:-/tmp} and are removed after.
#   bash bench/run-transfer.sh [build dir] [-- options of the program]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
shift || true
[ "${1:-}" = "--" ] && shift
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
nice ninja -C "$BUILD_DIR" haloscape-bench-transfer haloscape-contentd >/dev/null
for tool in curl md5sum cp; do
  command -v "$tool" >/dev/null || { echo "missing reference tool: $tool" >&2; exit 1; }
done
exec "$BUILD_DIR/bin/haloscape-bench-transfer" "$@"
