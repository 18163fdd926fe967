#!/usr/bin/env bash
# Draws the dialog images with ImageMagick. Each picture is drawn at four
# times its size and scaled down, which gives smooth edges. The results are
# committed; run this again after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")"

TEAL='rgb(103,212,224)'
TEAL_DARK='rgb(90,204,204)'
GREY='rgb(186,189,194)'
GREY_DARK='rgb(115,120,128)'

# draw <out> <size> <draw commands...>: draws on a transparent canvas of 4*size.
draw() {
  local out=$1 size=$2
  shift 2
  local big=$((size * 4))
  convert -size "${big}x${big}" xc:none "$@" -filter Lanczos -resize "${size}x${size}" \
    -define png:exclude-chunks=date,time -strip "PNG32:$out"
}

# Title bar buttons in three states: grey when idle, darker on a light disc
# under the cursor, teal on a tinted disc while pressed.
button_states() {
  local name=$1 shape=$2
  draw "btn/${name}_n.png" 24 -stroke "$GREY" -strokewidth 6 -fill none -draw "$shape"
  draw "btn/${name}_o.png" 24 -fill 'rgb(236,238,240)' -draw "circle 48,48 48,4" \
    -stroke "$GREY_DARK" -strokewidth 6 -fill none -draw "$shape"
  draw "btn/${name}_d.png" 24 -fill 'rgb(226,244,246)' -draw "circle 48,48 48,4" \
    -stroke "$TEAL_DARK" -strokewidth 6 -fill none -draw "$shape"
}
button_states btn_close "line 34,34 62,62 line 62,34 34,62"
button_states btn_min "line 32,50 64,50"

# Dialog icons: a coloured disc (128 px before scaling) with a white symbol.
draw icon/info.png 32 -fill "$TEAL" -draw "circle 64,64 64,4" \
  -fill white -draw "circle 64,36 64,28" -draw "roundrectangle 57,52 71,100 4,4"
draw icon/success.png 32 -fill 'rgb(82,196,140)' -draw "circle 64,64 64,4" \
  -stroke white -strokewidth 12 -fill none -draw "polyline 36,66 56,86 94,46"
draw icon/download.png 32 -fill "$TEAL" -draw "circle 64,64 64,4" \
  -stroke white -strokewidth 11 -fill none -draw "line 64,30 64,84" -draw "polyline 42,64 64,86 86,64" \
  -draw "line 38,100 90,100"
draw icon/unzip.png 32 -fill 'rgb(245,166,35)' -draw "circle 64,64 64,4" \
  -fill white -draw "roundrectangle 36,32 92,98 6,6" \
  -fill 'rgb(245,166,35)' -draw "rectangle 58,32 70,40" -draw "rectangle 58,48 70,56" \
  -draw "rectangle 58,64 70,72" -draw "roundrectangle 54,78 74,92 3,3"
draw icon/migration.png 32 -fill 'rgb(108,142,245)' -draw "circle 64,64 64,4" \
  -stroke white -strokewidth 10 -fill none -draw "line 32,50 92,50" -draw "polyline 78,36 94,50 78,64" \
  -draw "line 96,80 36,80" -draw "polyline 50,66 34,80 50,94"

# The program's small mark: a rounded teal square with a white play sign.
draw icon/res_ico.png 16 -fill "$TEAL" -draw "roundrectangle 2,2 61,61 14,14" \
  -fill white -draw "polygon 24,18 24,46 46,32"

# Bubble tip background: a white rounded card with a soft shadow, 280 x 173.
convert -size 280x173 xc:none -fill 'rgba(0,0,0,0.22)' -draw "roundrectangle 6,7 273,167 8,8" -blur 0x4 \
  -fill white -stroke 'rgb(232,234,237)' -strokewidth 1 -draw "roundrectangle 6,5 273,165 6,6" \
  -define png:exclude-chunks=date,time -strip PNG32:bg/bubble.png
