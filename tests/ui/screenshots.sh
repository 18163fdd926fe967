#!/usr/bin/env bash
# Saves pictures of the message, progress and bubble dialogs in Chinese and
# English, drawn on a private X server, to look at after changing a form or
# the style sheet:  tests/ui/screenshots.sh [folder]   (default /tmp/haloscape-ui)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${HALOSCAPE_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-/tmp/haloscape-ui}")"
nice ninja -C "$build" ui_tests >/dev/null
HALOSCAPE_FORCE_XVFB=1 HALOSCAPE_UI_SHOTS="$out" \
  bash "$root/scripts/with-x.sh" "$build/bin/ui_tests" screenshots | grep -E '^(PASS|FAIL|SKIP)'
ls "$out"/*.png
