#!/usr/bin/env bash
# The Debian package as a user meets it:
#   1. scripts/package.sh makes it from the build tree and passes lintian,
#      appstreamcli and desktop-file-validate; each program keeps the names
#      of its functions for crash reports;
#   2. `apt-get install ./haloscape_<version>_<arch>.deb` installs it;
#   3. /usr/bin/haloscape, started with a home of its own, plays the sample
#      wallpaper "aurora" (pixels read back from the X server); offered a
#      mandatory newer release, it announces it and keeps running, and
#      downloads nothing;
#   4. `apt-get purge haloscape` leaves no file of the package behind
#      (`dpkg -L` before, the file system after), and the user's settings
#      and cache stay.
#
#   tests/package/run-package-test.sh BUILD_DIR     the test (needs DISPLAY)
#   tests/package/run-package-test.sh --cleanup     purges a package that a
#                                                   killed run left installed
#
# The package goes into /usr of this machine, where other build trees work
# too (they run their programs from their build trees): one run at a time
# (a lock), apt and dpkg under the lock install-deps.sh takes, and the
# package purged on every way out. A run killed before its purge leaves a
# mark that the next run, or --cleanup, finds. A haloscape package the test
# did not install is never touched: the test fails instead.
# HALOSCAPE_PACKAGE_KEEP=1 keeps the work folder (log, screenshot).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
mark=/tmp/haloscape-package-test.installed

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "SKIP: installing a package needs root or sudo without a password"; exit 77; }
  SUDO="sudo -n"
fi
# apt and dpkg one at a time with every other user of them on this machine.
apt_locked() {
  (
    flock 8
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"
  ) 8>>/tmp/haloscape-apt.lock
}
# Installed, half-installed or only its configuration left: anything but gone.
installed() {
  local status
  status="$(dpkg-query -W -f '${db:Status-Status}' haloscape 2>/dev/null || true)"
  [ -n "$status" ] && [ "$status" != not-installed ]
}
purge_own_package() {
  if installed; then
    [ -e "$mark" ] || fail "a haloscape package that this test did not install is on this machine; leaving it alone"
    apt_locked purge haloscape >/dev/null
  fi
  rm -f "$mark"
}

# One run at a time: the package lives in /usr. (What this script starts
# closes the lock's descriptor, so a program left running cannot hold it.)
exec 9>>/tmp/haloscape-package-test.lock
flock 9

if [ "${1:-}" = "--cleanup" ]; then
  purge_own_package
  exit 0
fi

build="$(cd "${1:?usage: $0 BUILD_DIR | --cleanup}" && pwd)"
[ -n "${DISPLAY:-}" ] || fail "needs an X server (run it through scripts/with-x.sh)"
work="$(mktemp -d /tmp/haloscape-package.XXXXXX)"
program_pid=""
contentd_pid=""
cleanup() {
  status=$?
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$contentd_pid" ]; then kill "$contentd_pid" 2>/dev/null || true; fi
  # Never leave the package installed, whatever failed.
  purge_own_package || status=1
  if [ -n "${HALOSCAPE_PACKAGE_KEEP:-}" ] || [ "$status" -ne 0 ]; then
    [ -f "$work/home/.local/state/Brenlo/Haloscape/log/haloscape.log" ] &&
      tail -n 40 "$work/home/.local/state/Brenlo/Haloscape/log/haloscape.log" | sed 's/^/program log: /'
    echo "package test: kept $work"
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A run that was killed before it purged.
purge_own_package
installed && fail "haloscape is still installed"

# --- 1. the package -----------------------------------------------------
step "package and validators"
HALOSCAPE_BUILD_DIR="$build" bash "$source_dir/scripts/package.sh" --no-build --out "$work/out" \
  2> >(grep -v 'running with root privileges' >&2) | tee "$work/package.out"
deb="$(tail -n 1 "$work/package.out")"
[ -f "$deb" ] || fail "no package: $deb"
version="$(dpkg-deb -f "$deb" Version)"
case "$(basename "$deb")" in "haloscape_${version}_$(dpkg --print-architecture).deb") ;; *) fail "package name $deb" ;; esac
# Stripped, but each program carries its function names for crash reports.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
for program in haloscape haloscape-crashreport haloscape-wallpaper-host updateProgram/Update; do
  file="$work/unpacked/usr/lib/haloscape/$program"
  # The wallpaper host exists in builds with Wayland support only.
  [ "$program" = haloscape-wallpaper-host ] && [ ! -e "$file" ] && continue
  case "$(file -b "$file")" in *", stripped"*) ;; *) fail "$program is not stripped" ;; esac
  objcopy --dump-section .gnu_debugdata="$work/debugdata.xz" "$file" 2>/dev/null ||
    fail "$program has no function names for crash reports"
  xz -dc "$work/debugdata.xz" >"$work/debugdata"
  nm "$work/debugdata" >"$work/functions"
  grep -q ' T main$' "$work/functions" || fail "$program: main is not among its function names"
done

# --- 2. installed with apt ------------------------------------------------
step "apt-get install ./$(basename "$deb")"
touch "$mark"
apt_locked install "$deb" >"$work/apt-install.log" 2>&1 || { cat "$work/apt-install.log" >&2; fail "apt-get install"; }
[ "$(dpkg-query -W -f '${Status} ${Version}' haloscape)" = "install ok installed $version" ] ||
  fail "not installed: $(dpkg-query -W -f '${Status} ${Version}' haloscape)"
dpkg -L haloscape >"$work/files"
for path in /usr/bin/haloscape /usr/lib/haloscape/haloscape /usr/lib/haloscape/updateProgram/Update \
  /usr/share/applications/haloscape.desktop /usr/share/metainfo/com.brenlo.haloscape.metainfo.xml \
  /usr/share/man/man1/haloscape.1.gz /usr/share/icons/hicolor/256x256/apps/haloscape.png \
  /usr/share/plasma/wallpapers/com.brenlo.haloscape/metadata.json \
  "$(qmake -query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt5/qml)/com/brenlo/haloscape/qmldir"; do
  grep -qxF "$path" "$work/files" || fail "$path is not in the package"
  [ -e "$path" ] || fail "$path was not installed"
done
[ "$(man -w haloscape)" = /usr/share/man/man1/haloscape.1.gz ] || fail "man haloscape finds $(man -w haloscape)"
[ "$(/usr/bin/haloscape --version)" = "Haloscape $version" ] || fail "haloscape --version: $(/usr/bin/haloscape --version)"
grep -qx 'manager=dpkg' /usr/lib/haloscape/install.ini || fail "install.ini does not name dpkg"

# --- 3. the installed program -------------------------------------------
step "the installed program plays the sample wallpaper"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$work/runtime"
unset HALOSCAPE_CONFIG_DIR
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

root="$work/service"
mkdir -p "$root"
# shellcheck source=tests/support/contentd.sh
source "$source_dir/tests/support/contentd.sh"
start_contentd "$build" "$root" "$work/contentd" || fail "contentd did not start"
base="http://127.0.0.1:$contentd_port"
config_dir="$XDG_CONFIG_HOME/Brenlo/Haloscape"
cache_dir="$XDG_CACHE_HOME/Brenlo/Haloscape/haloscapecache"
bash "$source_dir/scripts/demo-setup.sh" "$config_dir" "$root" "$base" >"$work/demo-setup.log"
# A returning user with "aurora" downloaded and chosen.
mkdir -p "$cache_dir/vesk/aurora"
cp "$root/files/aurora_calm.mp4" "$root/files/aurora_glow.mp4" "$cache_dir/vesk/aurora/"
printf '[SETTING]\ncur_sel_res_type=0\ncur_sel_res_id=aurora\n' >>"$config_dir/config.ini"
# The service offers a mandatory newer release.
new_version=9.0.0.0
printf '{"has_update":true,"update_type":2,"package_name":"Haloscape","package_version":"%s",%s}\n' \
  "$new_version" "\"package_url\":\"$base/files/Haloscape-$new_version.zip\",\"package_md5\":\"$(printf x | md5sum | cut -c1-32)\"" \
  >"$root/api/getLatestRelease.json"

log="$XDG_STATE_HOME/Brenlo/Haloscape/log/haloscape.log"
(cd "$HOME" && exec /usr/bin/haloscape) >"$work/program.out" 2>&1 9>&- &
program_pid=$!
# wait_log PATTERN SECONDS: until the program's log has a line matching PATTERN.
wait_log() {
  local deadline=$((SECONDS + $2))
  until grep -qE "$1" "$log" 2>/dev/null; do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    [ "$SECONDS" -lt "$deadline" ] || fail "not in the program's log after $2 s: $1"
    sleep 0.5
  done
}
wait_log "release check: version $new_version offered" 120
wait_log "release check: version $new_version announced; the package manager installs it" 30
# The announcement is on screen, and it does not hold the wallpaper back.
# (A search fails now and then on a window that goes away while xdotool
# looks at it: one that finds the dialog is enough.)
shown=""
for _ in $(seq 1 60); do
  if xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1; then
    shown=1
    break
  fi
  sleep 0.5
done
[ -n "$shown" ] || fail "no announcement on the screen"
wait_log 'wallpaper started: wallpaper "aurora"' 120
wait_log '\[player\] playing haloscape://vesk/\?theme=aurora' 120

# What the user sees, read back from the X server: a picture (not a flat
# colour) that moves, in the corner away from where the announcement shows
# (the middle, or the top left before the window manager places it).
spot="320x180+920+500"
spread() { import -silent -window root -crop "$spot" -colorspace gray -format '%[fx:int(standard_deviation*2550)]' info:; }
mean() { import -silent -window root -crop "$spot" -resize '1x1!' -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
picture=""
for _ in $(seq 1 40); do
  value="$(spread)"
  if [ "$value" -gt 5 ]; then
    picture="$value"
    break
  fi
  sleep 0.5
done
[ -n "$picture" ] || fail "the screen shows a flat colour, not the wallpaper (spread $value)"
first="$(mean)"
moved=""
for _ in $(seq 1 40); do
  sleep 0.5
  read -r r g b <<<"$(mean)"
  read -r r0 g0 b0 <<<"$first"
  for d in $((r - r0)) $((g - g0)) $((b - b0)); do
    [ "${d#-}" -ge 3 ] && moved=1
  done
  [ -n "$moved" ] && break
done
[ -n "$moved" ] || fail "the wallpaper does not move (mean colour stays $first)"
import -silent -window root "$work/screen.png"
echo "   ok: aurora plays (spread $picture), screenshot $work/screen.png"

# Announced, not installed: the program runs on and fetched no package.
kill -0 "$program_pid" || fail "the program quit over the mandatory release"
requests="$(curl -sf "$base/_control/requests")"
grep -q 'getLatestRelease' <<<"$requests" || fail "the service saw no release check"
if grep -q "Haloscape-$new_version.zip" <<<"$requests"; then fail "the program fetched the update package"; fi
[ ! -e "$XDG_STATE_HOME/Brenlo/Haloscape/log/update.log" ] || fail "the updater ran"

kill -TERM "$program_pid"
for _ in $(seq 1 60); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end on SIGTERM"
wait "$program_pid" || fail "the program ended with status $?"
program_pid=""
grep -q "^${new_version}_tip=true" "$config_dir/config.ini" || fail "the announcement is not marked as told"

# --- 4. purged ---------------------------------------------------------------
step "apt-get purge haloscape"
apt_locked purge haloscape >"$work/apt-purge.log" 2>&1 || { cat "$work/apt-purge.log" >&2; fail "apt-get purge"; }
rm -f "$mark"
installed && fail "still installed after the purge"
left=()
folders=()
while IFS= read -r path; do
  [ "$path" = "/." ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then folders+=("$path"); else left+=("$path"); fi
done <"$work/files"
# A folder that other packages share stays, such as /usr/share/man/man1.
if [ "${#folders[@]}" -gt 0 ]; then
  dpkg-query -S "${folders[@]}" 2>/dev/null | sed 's/.*: //' >"$work/shared-folders" || true
  for folder in "${folders[@]}"; do
    grep -qxF "$folder" "$work/shared-folders" || left+=("$folder")
  done
fi
[ "${#left[@]}" -eq 0 ] || fail "left behind by the purge: ${left[*]}"
[ ! -e /usr/lib/haloscape ] || fail "/usr/lib/haloscape is still there: $(find /usr/lib/haloscape | head)"
# The user's own files stay.
[ -f "$config_dir/config.ini" ] || fail "the user's settings went with the package"
[ -f "$cache_dir/vesk/aurora/aurora_calm.mp4" ] || fail "the user's cache went with the package"
echo "package test: all checks passed ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB)"
