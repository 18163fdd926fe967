#!/usr/bin/env bash
# Draws the resource tiles' images with ImageMagick: the download, resume and
# pause buttons, the selection mark and the placeholder cover shown while a
# cover downloads. Drawn at four times their size and scaled down for smooth
# edges. The results are committed; run this again after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")"

TEAL='rgb(103,212,224)'

# draw <out> <width> <height> <draw commands on a 4x canvas...>
draw() {
  local out=$1 width=$2 height=$3
  shift 3
  convert -size "$((width * 4))x$((height * 4))" xc:none "$@" -filter Lanczos -resize "${width}x${height}" \
    -define png:exclude-chunks=date,time -strip "PNG32:$out"
}

# Round buttons over the darkened cover: a translucent dark disc with a white
# ring and a white symbol.
disc=(-fill 'rgba(0,0,0,0.35)' -stroke 'rgba(255,255,255,0.9)' -strokewidth 5 -draw "circle 48,48 48,5")
# Resume (shown while paused): a play triangle.
draw btn/btn_play.png 24 24 "${disc[@]}" -stroke none -fill white -draw "polygon 38,29 38,67 68,48"
# Pause (shown while downloading).
draw btn/btn_pause.png 24 24 "${disc[@]}" -stroke none -fill white \
  -draw "roundrectangle 33,30 43,66 3,3" -draw "roundrectangle 53,30 63,66 3,3"
# Download: a teal disc with a white arrow onto a tray.
draw btn/btn_download.png 24 24 -fill "$TEAL" -stroke 'rgba(255,255,255,0.9)' -strokewidth 5 \
  -draw "circle 48,48 48,5" -stroke white -strokewidth 8 -fill none \
  -draw "line 48,24 48,60" -draw "polyline 33,46 48,61 63,46" -draw "line 30,72 66,72"

# Selection mark in the tile's top-left corner: a teal corner with a tick.
draw icon/sel.png 16 16 -fill "$TEAL" -draw "roundrectangle 0,0 63,63 10,10" \
  -stroke white -strokewidth 8 -fill none -draw "polyline 14,33 27,46 50,20"

# Placeholder cover, 148 x 84: a pale gradient with a picture frame outline.
convert -size 148x84 gradient:'rgb(232,246,248)-rgb(205,232,238)' \
  -fill none -stroke 'rgb(160,204,212)' -strokewidth 2 -draw "roundrectangle 56,24 92,60 3,3" \
  -fill 'rgb(160,204,212)' -stroke none -draw "polygon 59,57 69,43 76,51 81,46 89,57" -draw "circle 82,33 82,29" \
  -define png:exclude-chunks=date,time -strip PNG32:btn/btn_cover.png
