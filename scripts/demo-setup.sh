#!/usr/bin/env bash
# Prepares the local content service of the demo and points a build tree at it.
#
#   scripts/demo-setup.sh CONFIG_DIR SERVICE_ROOT BASE_URL [BUILD_DIR]
#
# SERVICE_ROOT is the folder haloscape-contentd serves; BASE_URL is where it
# listens (http://127.0.0.1:PORT); BUILD_DIR (default build) has the key tool.
# The sample content and the demo's own signing key pair
# (keys/package.key, never the project's) are made once into SERVICE_ROOT;
# every run then writes
#   files/player-demo.zip      the player of this tree as a player package,
#                              signed with the demo key
#   api/getResource.json       the catalogue, its addresses on BASE_URL, its
#                              "web_script" naming that package
#   api/getLatestRelease.json  "no newer version" (kept when it exists, so a
#                              release can be staged by editing it)
# and the SERVICE addresses and package_public_key (the demo key) of
# CONFIG_DIR/config.ini (the build tree's is beside the program, build/bin).
# A value the user set is kept: SERVICE_ROOT/written.ini records what this
# script wrote last time, and only a key that is missing, or still holds that
# value, is (re)written.
set -euo pipefail
usage="usage: $0 CONFIG_DIR SERVICE_ROOT BASE_URL [BUILD_DIR]"
confdir="${1:?$usage}"
root="${2:?$usage}"
base="${3:?$usage}"
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${4:-${HALOSCAPE_BUILD_DIR:-$here/build}}"
keytool="$build/bin/haloscape-keytool"
# The catalogue is made with this address and moved to BASE_URL on each run,
# so the port may change between runs without remaking the videos.
placeholder="http://haloscape-demo.invalid/files"

mkdir -p "$root/api"
if [ ! -s "$root/catalogue.json" ]; then
  SAMPLES_BASE_URL="$placeholder" bash "$here/samples/make-samples.sh" "$root" >/dev/null
fi
# The demo's signing key: program and player packages the demo serves are
# signed with it, and the program is told to take it.
mkdir -p "$root/keys"
if [ ! -s "$root/keys/package.key" ]; then
  rm -f "$root/keys/package.key" "$root/keys/package.key.pub"
  "$keytool" generate "$root/keys/package.key" >/dev/null
fi
public_key="$("$keytool" public "$root/keys/package.key")"

# The player of this tree as a package (the one the program already has, so
# it is never fetched, but the catalogue offers it as the service would).
package_tree="$(mktemp -d)"
trap 'rm -rf "$package_tree"' EXIT
cp -r "$here/player" "$package_tree/dist"
rm -f "$root/files/player-demo.zip"
(cd "$package_tree" && zip -q -r -X "$root/files/player-demo.zip" dist)
web_script=$(printf '{"url":"%s","sign":"%s","index_sign":"%s","signature":"%s"}' \
  "$base/files/player-demo.zip" "$(md5sum "$root/files/player-demo.zip" | cut -d' ' -f1)" \
  "$(md5sum "$here/player/index.html" | cut -d' ' -f1)" "$("$keytool" sign "$root/keys/package.key" "$root/files/player-demo.zip")")
sed -e "s#$placeholder#$base/files#g" -e "s#\"web_script\":{[^}]*}#\"web_script\":$web_script#" \
  "$root/catalogue.json" > "$root/api/getResource.json.tmp"
mv "$root/api/getResource.json.tmp" "$root/api/getResource.json"
[ -f "$root/api/getLatestRelease.json" ] || printf '{"has_update":false}\n' > "$root/api/getLatestRelease.json"

mkdir -p "$confdir"
config="$confdir/config.ini"
written="$root/written.ini"
touch "$config" "$written"

# ini_get FILE GROUP KEY: the key's value, empty when missing.
ini_get() {
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { inside = ($0 == group); next }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}
ini_has() {
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { inside = ($0 == group); next }
    inside && index($0, key "=") == 1 { found = 1 }
    END { exit !found }' "$1"
}
# ini_set FILE GROUP KEY VALUE: replaces the key, or adds it (and the group).
ini_set() {
  awk -v group="[$2]" -v key="$3" -v value="$4" '
    function add() { if (!done) { print key "=" value; done = 1 } }
    /^\[/ { if (inside) add(); inside = ($0 == group); seen = seen || inside; print; next }
    inside && index($0, key "=") == 1 { add(); next }
    { print }
    END {
      if (inside) add()
      if (!seen) { print ""; print group; print key "=" value }
    }' "$1" > "$1.tmp"
  mv "$1.tmp" "$1"
}

set_service() { # KEY VALUE
  local key="$1" value="$2" current last
  if ini_has "$config" SERVICE "$key"; then
    current="$(ini_get "$config" SERVICE "$key")"
    last="$(ini_get "$written" SERVICE "$key")"
    if [ "$current" != "$value" ] && [ "$current" != "$last" ]; then
      echo "demo-setup: SERVICE/$key was set by the user, kept: $current"
      return
    fi
  fi
  ini_set "$config" SERVICE "$key" "$value"
  ini_set "$written" SERVICE "$key" "$value"
}
set_service release_url "$base/mock/956/api/getLatestRelease"
set_service resource_url "$base/cls/backyard/api/getResource"
set_service log_url "$base/haloscape/dataUpload"
set_service oss_endpoint "$base"
set_service package_public_key "$public_key"
echo "demo-setup: content service $base serves $root"
