#!/usr/bin/env bash
# Draws the tray and menu icons with ImageMagick. The PNG/ICO files are kept
# in the repository; run this again after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")"

ink='#3a4a5e'
big=128

draw() { # name, primitives...
  local name=$1; shift
  convert -size ${big}x${big} xc:none -fill none -stroke "$ink" -strokewidth 10 "$@" \
    -resize 32x32 -strip "PNG32:$name.png"
}

# choose a wallpaper: a picture frame with hills and a sun
draw sel_win -draw "roundrectangle 10,20 118,108 10,10" \
  -fill "$ink" -stroke none -draw "polygon 20,98 52,58 72,80 86,66 108,98" -draw "circle 88,42 88,32"
# show or hide the wallpaper: a monitor
draw show_win -draw "roundrectangle 10,14 118,90 8,8" -draw "line 64,90 64,110" -draw "line 38,112 90,112"
# mute: a speaker with a cross
speaker="polygon 14,48 38,48 66,22 66,106 38,80 14,80"
draw mute -fill "$ink" -stroke none -draw "$speaker" \
  -fill none -stroke "$ink" -draw "line 82,46 116,82" -draw "line 116,46 82,82"
# sound back on: a speaker with waves
draw cancel_mute -fill "$ink" -stroke none -draw "$speaker" \
  -fill none -stroke "$ink" -draw "arc 58,40 90,88 -60,60" -draw "arc 58,20 120,108 -60,60"
# settings: a gear
draw set -fill "$ink" -stroke none \
  -draw "translate 64,64 rotate 0 rectangle -10,-56 10,56" -draw "translate 64,64 rotate 45 rectangle -10,-56 10,56" \
  -draw "translate 64,64 rotate 90 rectangle -10,-56 10,56" -draw "translate 64,64 rotate 135 rectangle -10,-56 10,56" \
  -draw "circle 64,64 64,22" -fill none -stroke white -strokewidth 0 -fill white -draw "circle 64,64 64,48"
# exit: a power sign
draw exit -draw "arc 20,24 108,112 -60,240" -draw "line 64,12 64,60"

# the program: a halo around a bright centre on a rounded tile
for size in 16 32 48 64; do
  convert -size ${big}x${big} xc:none \
    -fill "#1b263b" -draw "roundrectangle 4,4 124,124 26,26" \
    -fill none -stroke "#f2c14e" -strokewidth 12 -draw "circle 64,64 64,26" \
    -stroke none -fill "#ffe9a8" -draw "circle 64,64 64,50" \
    -resize ${size}x${size} -strip "PNG32:/tmp/haloscape-icon-$size.png"
done
convert /tmp/haloscape-icon-{16,32,48,64}.png icon.ico
rm -f /tmp/haloscape-icon-{16,32,48,64}.png

# the same drawing for the desktop's icon theme (dist/icons/haloscape.svg is
# its scalable form): drawn at 512 and scaled down
for size in 48 128 256; do
  convert -size 512x512 xc:none \
    -fill "#1b263b" -draw "roundrectangle 16,16 496,496 104,104" \
    -fill none -stroke "#f2c14e" -strokewidth 48 -draw "circle 256,256 256,104" \
    -stroke none -fill "#ffe9a8" -draw "circle 256,256 256,200" \
    -resize ${size}x${size} -strip "PNG32:../../../dist/icons/haloscape-$size.png"
done
