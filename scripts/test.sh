#!/usr/bin/env bash
# Installs what Haloscape needs, builds it and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${HALOSCAPE_BUILD_DIR:-build}"
# Qt wants a private runtime folder for its sockets and lock files.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
# Tests get their own X server so they never touch the user's desktop.
HALOSCAPE_FORCE_XVFB=1 bash scripts/with-x.sh \
  ctest --test-dir "$BUILD_DIR" --output-on-failure "$@"
