#!/usr/bin/env bash
# Draws the images of the settings and screen dialogs with ImageMagick, at
# four times their size and scaled down for smooth edges. The results are
# committed; run this again after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")"

TEAL='rgb(103,212,224)'
GREY='rgb(195,199,204)'

# draw <out> <width> <height> <draw commands...> on a transparent canvas of 4x.
draw() {
  local out=$1 width=$2 height=$3
  shift 3
  convert -size "$((width * 4))x$((height * 4))" xc:none "$@" -filter Lanczos -resize "${width}x${height}" \
    -define png:exclude-chunks=date,time -strip "PNG32:$out"
}

# monitor <x> <width> <colour> <fill>: appends to ARGS the drawing of a monitor
# (screen, neck and foot) on the 480 x 320 canvas.
monitor() {
  local x=$1 w=$2 colour=$3 fill=$4
  ARGS+=(-stroke "$colour" -strokewidth 14 -fill "$fill"
    -draw "roundrectangle $((x + 7)),40 $((x + w - 7)),230 14,14"
    -stroke none -fill "$colour" -draw "rectangle $((x + w / 2 - 10)),230 $((x + w / 2 + 10)),270"
    -draw "roundrectangle $((x + w / 2 - 60)),266 $((x + w / 2 + 60)),284 8,8")
}

# One screen, and two screens side by side: grey when idle, teal when chosen.
for state in n s; do
  if [ "$state" = n ]; then colour=$GREY; fill='rgb(246,247,249)'; else colour=$TEAL; fill='rgb(232,249,251)'; fi
  ARGS=()
  monitor 110 260 "$colour" "$fill"
  draw "bg/single_computer_$state.png" 120 80 "${ARGS[@]}"
  ARGS=()
  monitor 6 228 "$colour" "$fill"
  monitor 246 228 "$colour" "$fill"
  draw "bg/multy_computer_$state.png" 120 80 "${ARGS[@]}"
done

# The mark on the chosen card: a teal disc with a white tick.
draw icon/selico.png 20 20 -fill "$TEAL" -draw "circle 40,40 40,2" \
  -stroke white -strokewidth 8 -fill none -draw "polyline 22,41 35,54 58,29"
# The tick inside a checked box, and the arrow of the drop-down lists.
draw icon/check.png 12 12 -stroke white -strokewidth 7 -fill none -draw "polyline 8,25 19,36 40,13"
draw icon/arrow_down.png 10 6 -fill 'rgb(150,155,162)' -draw "polygon 0,0 40,0 20,24"
