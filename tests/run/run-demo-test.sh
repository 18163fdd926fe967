#!/usr/bin/env bash
# Checks the demo part of scripts/run.sh against a build tree:
#   1. demo-setup.sh serves the samples through haloscape-contentd and points
#      SERVICE at it, keeping an address the user set, following a port
#      change for the ones it wrote itself;
#   2. run.sh (without install and build, no DISPLAY) starts the real
#      program against it: release check, catalogue adopted, wallpaper
#      started, a screenshot that is not a bare root window, and the content
#      service gone afterwards.
#
#   tests/run/run-demo-test.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
contentd=""
cleanup() {
  [ -n "$contentd" ] && kill "$contentd" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
ini_get() { # FILE GROUP KEY
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { inside = ($0 == group); next }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}
expect_service() { # KEY VALUE
  local got
  got="$(ini_get "$work/config/config.ini" SERVICE "$1")"
  [ "$got" = "$2" ] || fail "SERVICE/$1 is '$got', expected '$2'"
}

# --- 1. the setup on its own ---------------------------------------------
root="$work/root"
mkdir -p "$root" "$work/config"
source "$source_dir/tests/support/contentd.sh"
start_contentd "$build" "$root" "$work/contentd" || { contentd=$contentd_pid; fail "contentd did not start"; }
contentd=$contentd_pid
port=$contentd_port
base="http://127.0.0.1:$port"
# A user's own settings: another log service, and the rest of the file.
printf '[SETTING]\ncur_language=zh-cn\n\n[SERVICE]\nlog_url=http://logs.example.org/up\n' > "$work/config/config.ini"

bash "$source_dir/scripts/demo-setup.sh" "$work/config" "$root" "$base" > "$work/setup.out"
grep -q 'log_url was set by the user' "$work/setup.out" || fail "the user's log_url was not reported as kept"
expect_service release_url "$base/mock/956/api/getLatestRelease"
expect_service resource_url "$base/cls/backyard/api/getResource"
expect_service oss_endpoint "$base"
expect_service log_url "http://logs.example.org/up"
[ "$(ini_get "$work/config/config.ini" SETTING cur_language)" = zh-cn ] || fail "SETTING group lost"

# The service answers as the program will ask it.
[ "$(curl -sf "$base/mock/956/api/getLatestRelease?app_id=x")" = '{"has_update":false}' ] || fail "release reply"
curl -sf "$base/cls/backyard/api/getResource?app_id=x" > "$work/catalogue.json" || fail "no catalogue"
grep -q '"retcode":0' "$work/catalogue.json" || fail "catalogue without retcode 0"
# Every download address is on this service, and the file there has the
# catalogue's MD5 and size.
urls=$(grep -o '"video":"[^"]*"' "$work/catalogue.json" | cut -d'"' -f4)
[ "$(echo "$urls" | wc -l)" -eq 5 ] || fail "expected 5 videos in the catalogue: $urls"
for url in $urls; do
  case "$url" in "$base/files/"*) ;; *) fail "address not on the service: $url" ;; esac
  sum="$(curl -sf "$url" | md5sum | cut -d' ' -f1)"
  grep -q "\"sign\":\"$sum\"" "$work/catalogue.json" || fail "MD5 of $url is not in the catalogue"
done
grep -q '"cover":"'"$base"'/files/aurora_calm.jpg"' "$work/catalogue.json" || fail "cover address"

# Another port: what the script wrote follows it, the user's value stays;
# a value the user changed since stays too.
sed -i "s#^release_url=.*#release_url=http://mine.example.org/release#" "$work/config/config.ini"
bash "$source_dir/scripts/demo-setup.sh" "$work/config" "$root" "http://127.0.0.1:1" > /dev/null
expect_service resource_url "http://127.0.0.1:1/cls/backyard/api/getResource"
expect_service release_url "http://mine.example.org/release"
expect_service log_url "http://logs.example.org/up"
grep -q '"video":"http://127.0.0.1:1/files/' "$root/api/getResource.json" || fail "catalogue not moved to the new port"
# A staged release reply is not overwritten.
printf '{"has_update":false,"note":"mine"}' > "$root/api/getLatestRelease.json"
bash "$source_dir/scripts/demo-setup.sh" "$work/config" "$root" "$base" > /dev/null
grep -q mine "$root/api/getLatestRelease.json" || fail "the release reply was overwritten"
rm "$root/api/getLatestRelease.json"
kill "$contentd"
wait "$contentd" 2>/dev/null || true
contentd=""

# --- 2. the first start through run.sh ----------------------------------
rm -rf "$work/config"
shot="$work/shots/first-start.png"
env -u DISPLAY HALOSCAPE_BUILD_DIR="$build" HALOSCAPE_SKIP_BUILD=1 HALOSCAPE_CONFIG_DIR="$work/config" \
  HALOSCAPE_DEMO_ROOT="$root" HALOSCAPE_SCREENSHOT="$shot" HALOSCAPE_RUN_SECONDS=1 \
  bash "$source_dir/scripts/run.sh" > "$work/run.out" 2>&1 || { cat "$work/run.out" >&2; fail "run.sh failed"; }
for line in 'release check: no newer version' 'catalogue adopted: 2 wallpaper(s), 1 game video group(s)' \
  'wallpaper started: wallpaper "gray"' "run: screenshot of the desktop: $shot"; do
  grep -qF "$line" "$work/run.out" || { cat "$work/run.out"; fail "missing in the output: $line"; }
done
# The built-in wallpaper shows at once, without waiting for the service;
# the release check comes before the catalogue.
order=$(grep -oE 'release check|catalogue adopted|wallpaper started' "$work/run.out" | head -3 | paste -sd,)
[ "$order" = "wallpaper started,release check,catalogue adopted" ] || fail "first start order: $order"
# The catalogue became the local one, nothing was downloaded on its own.
[ -f "$work/config/haloscapecache/model.dd" ] || fail "no local catalogue"
[ ! -e "$work/config/haloscapecache/vesk/aurora/aurora_calm.mp4" ] || fail "a wallpaper was installed without a download"
# The screenshot shows more than an empty black root window.
[ -s "$shot" ] || fail "no screenshot"
colours=$(convert "$shot" -colors 64 -unique-colors -format '%w' info:)
[ "$colours" -ge 8 ] || fail "the screenshot has only $colours colours"
# The content service ended with the program.
[ -z "$(curl -s -m 2 "$base/mock/956/api/getLatestRelease" || true)" ] || fail "contentd still answers after the run"
echo "run demo: all checks passed"
