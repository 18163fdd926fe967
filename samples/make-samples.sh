#!/usr/bin/env bash
# Makes the sample wallpaper content with ffmpeg: a few short videos, their
# covers, a catalogue in the content service's format and the player's state
# file. Nothing large is committed; run this to get them.
#
#   samples/make-samples.sh OUT_DIR [--install CACHE_DIR]
#
# OUT_DIR receives files/ (the media as the service hands them out, each with
# the two leading bytes stored media carry, and the covers), catalogue.json
# and state_config.json. The download addresses in the catalogue start with
# $SAMPLES_BASE_URL (default http://127.0.0.1:8765/files).
#
# --install CACHE_DIR also lays the content out as a finished download in a
# cache folder: vesk/<style>/<file>, game/<file>, model.dd (the catalogue in
# the program's own file format) and player/state_config.json, so the
# program shows a real wallpaper without any service.
set -euo pipefail

usage() { echo "usage: $0 OUT_DIR [--install CACHE_DIR]" >&2; exit 2; }
[ $# -ge 1 ] || usage
out="$1"; shift
cache=""
if [ $# -gt 0 ]; then
  [ "$1" = "--install" ] && [ $# -eq 2 ] || usage
  cache="$2"
fi
base_url="${SAMPLES_BASE_URL:-http://127.0.0.1:8765/files}"
size="${SAMPLES_SIZE:-640x360}"
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (Debian package ffmpeg)" >&2; exit 1; }

mkdir -p "$out/files"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# encode NAME SECONDS LAVFI-SOURCE: an H.264 clip stored with two leading
# bytes, and a cover from its first second.
encode() {
  local name="$1" seconds="$2" source="$3"
  ffmpeg -v error -y -f lavfi -i "$source" -t "$seconds" \
    -vf "scale=${size/x/:},format=yuv420p" -c:v libx264 -preset veryfast -crf 28 \
    -g 30 -movflags +faststart -an "$work/$name.mp4"
  { printf 'HS'; cat "$work/$name.mp4"; } > "$out/files/$name.mp4"
  ffmpeg -v error -y -ss 1 -i "$work/$name.mp4" -frames:v 1 -vf "scale=320:-2" "$out/files/$name.jpg"
}

encode aurora_calm 4 "gradients=s=$size:speed=0.03:c0=0x0b132b:c1=0x1c7c54:c2=0x3a506b:c3=0x5bc0be:r=30"
encode aurora_glow 4 "gradients=s=$size:speed=0.06:c0=0x240046:c1=0x7b2cbf:c2=0x10002b:c3=0xc77dff:r=30"
encode ocean_waves 6 "mandelbrot=s=$size:r=30:start_scale=2:end_scale=0.4"
encode game_life 5 "life=s=320x180:mold=10:r=30:ratio=0.1:death_color=#203050:life_color=#40c0ff"
# A game video with sound: a growing cellular automaton over a soft tone.
ffmpeg -v error -y -f lavfi -i "cellauto=s=320x180:rule=110:r=30,scale=${size/x/:}:flags=neighbor,format=yuv420p" \
  -f lavfi -i "sine=frequency=220:sample_rate=44100,volume=0.2" -t 4 -c:v libx264 -preset veryfast -crf 28 \
  -c:a aac -b:a 64k -shortest -movflags +faststart "$work/game_rally.mp4"
{ printf 'HS'; cat "$work/game_rally.mp4"; } > "$out/files/game_rally.mp4"
ffmpeg -v error -y -ss 2 -i "$work/game_rally.mp4" -frames:v 1 -vf "scale=320:-2" "$out/files/game_rally.jpg"

entry() { # KEY FILE -> one video object
  local file="$out/files/$2"
  printf '{"key":"%s","video":"%s/%s","sign":"%s","size":"%s"}' "$1" "$base_url" "$2" \
    "$(md5sum "$file" | cut -d' ' -f1)" "$(stat -c %s "$file")"
}
names() { # ZH EN -> lang_name array
  printf '[{"lang":"zh-cn","name":"%s"},{"lang":"en-us","name":"%s"}]' "$1" "$2"
}
total() { local sum=0 f; for f in "$@"; do sum=$((sum + $(stat -c %s "$out/files/$f"))); done; echo "$sum"; }

triple='[{"theme":"aurora","states":["calm","glow"],"limit":1},{"theme":"ocean","states":["waves"],"limit":1}]'
game_file="$out/files/game_life.mp4"
catalogue=$(printf '{"retcode":0,"data":{"sweet_conf":{"min_version":"1.0.0","triple_list":%s,"web_script":{"url":"","sign":"","index_sign":"","signature":""},"resources":[' "$triple")
catalogue+=$(printf '{"style":"aurora","lang_name":%s,"cover":"%s/aurora_calm.jpg","size":"%s","videos":[%s,%s]},' \
  "$(names 极光 Aurora)" "$base_url" "$(total aurora_calm.mp4 aurora_glow.mp4)" \
  "$(entry calm aurora_calm.mp4)" "$(entry glow aurora_glow.mp4)")
catalogue+=$(printf '{"style":"ocean","lang_name":%s,"cover":"%s/ocean_waves.jpg","size":"%s","videos":[%s]}' \
  "$(names 深海 Ocean)" "$base_url" "$(total ocean_waves.mp4)" "$(entry waves ocean_waves.mp4)")
catalogue+=$(printf ']},"group_videos":{"min_version":"1.0.0","video_groups":[{"lang_name":%s,"videos":[' "$(names 游戏 Games)")
catalogue+=$(printf '{"vid":"101","key":"life","type":"VideoTypeSilent","lang_name":%s,"cover":"%s/game_life.jpg","video":"%s/game_life.mp4","sign":"%s","size":"%s"},' \
  "$(names 生命 Life)" "$base_url" "$base_url" "$(md5sum "$game_file" | cut -d' ' -f1)" "$(stat -c %s "$game_file")")
rally_file="$out/files/game_rally.mp4"
catalogue+=$(printf '{"vid":"102","key":"rally","type":"VideoTypeVoiced","lang_name":%s,"cover":"%s/game_rally.jpg","video":"%s/game_rally.mp4","sign":"%s","size":"%s"}' \
  "$(names 律动 Rhythm)" "$base_url" "$base_url" "$(md5sum "$rally_file" | cut -d' ' -f1)" "$(stat -c %s "$rally_file")")
catalogue+=']}]},"web_conf":{"conf_list":[]}}}'

printf '%s' "$catalogue" > "$out/catalogue.json"
printf '{"triple_list":%s}\n' "$triple" > "$out/state_config.json"
echo "samples written to $out"

if [ -n "$cache" ]; then
  mkdir -p "$cache/vesk/aurora" "$cache/vesk/ocean" "$cache/game" "$cache/player"
  cp "$out/files/aurora_calm.mp4" "$out/files/aurora_glow.mp4" "$cache/vesk/aurora/"
  cp "$out/files/ocean_waves.mp4" "$cache/vesk/ocean/"
  cp "$out/files/game_life.mp4" "$out/files/game_rally.mp4" "$cache/game/"
  cp "$out/state_config.json" "$cache/player/state_config.json"
  # model.dd: a 32-bit big-endian byte count, then the catalogue's JSON.
  length=$(printf '%s' "$catalogue" | wc -c)
  {
    printf "\\x$(printf %02x $(((length >> 24) & 255)))\\x$(printf %02x $(((length >> 16) & 255)))"
    printf "\\x$(printf %02x $(((length >> 8) & 255)))\\x$(printf %02x $((length & 255)))"
    printf '%s' "$catalogue"
  } > "$cache/model.dd"
  echo "installed into $cache (wallpapers: aurora, ocean; game videos: 101, 102)"
fi
