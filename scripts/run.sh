#!/usr/bin/env bash
# Installs what Haloscape needs, builds it and starts the wallpaper.
# Without a DISPLAY it runs on a private Xvfb (with openbox).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Without a catalogue of its own the program shows the sample wallpapers.
bash samples/install-demo.sh "${HALOSCAPE_BUILD_DIR:-build}/bin"
exec bash scripts/with-x.sh "${HALOSCAPE_BUILD_DIR:-build}/bin/haloscape"
