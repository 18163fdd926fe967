#!/usr/bin/env bash
# Gives a build tree the sample wallpapers, so the program shows a real
# wallpaper without any content service: when the cache beside the
# executable has no catalogue yet, the samples are made and installed there
# and, unless the user already chose a wallpaper, "aurora" is selected.
#
#   samples/install-demo.sh BIN_DIR
set -euo pipefail
bin="${1:?usage: $0 BIN_DIR}"
here="$(cd "$(dirname "$0")" && pwd)"
config="$bin/config.ini"
cache="$bin/haloscapecache"
if [ -f "$config" ]; then
  configured=$(sed -n 's/^cache_dir=//p' "$config" | head -1)
  [ -n "$configured" ] && cache="$configured"
fi
[ -f "$cache/model.dd" ] && exit 0
command -v ffmpeg >/dev/null || { echo "install-demo: no ffmpeg, the built-in wallpaper plays" >&2; exit 0; }
bash "$here/make-samples.sh" "$bin/../samples" --install "$cache" >/dev/null
if ! grep -q '^cur_sel_res_id=' "$config" 2>/dev/null; then
  if grep -q '^\[SETTING\]' "$config" 2>/dev/null; then
    sed -i 's/^\[SETTING\]$/[SETTING]\ncur_sel_res_type=0\ncur_sel_res_id=aurora/' "$config"
  else
    printf '\n[SETTING]\ncur_sel_res_type=0\ncur_sel_res_id=aurora\n' >> "$config"
  fi
fi
echo "install-demo: sample wallpapers installed into $cache"
