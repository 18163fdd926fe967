#!/usr/bin/env bash
# Runs the Windows test programs under Wine, in a throw-away Wine prefix.
#
#   wine-run.sh setup                     make a fresh prefix
#   wine-run.sh run [--windows VER] EXE [ARGS...]
#                                         run EXE there (the prefix is made first
#                                         when missing); VER (win7, win10, ...) is
#                                         the Windows version Wine reports to EXE
#   wine-run.sh remove                    stop its wineserver and delete it
#
# The prefix is $WINEPREFIX, else a folder of this user under $TMPDIR. Wine's
# windows live in a virtual desktop of 1280x720 on $DISPLAY, so the X window
# manager neither moves, restacks nor activates them.
set -euo pipefail

WINE="${HALOSCAPE_WINE:-/usr/lib/wine/wine64}"
WINESERVER="${HALOSCAPE_WINESERVER:-/usr/lib/wine/wineserver}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/haloscape-wine-$(id -u)}"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or HTML, and asking for them
# would stop the prefix creation with a dialog.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

setup() {
  if [ -e "$WINEPREFIX" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$WINE" wineboot --init >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x720 /f >/dev/null 2>&1
  "$WINESERVER" -w
  [ -e "$WINEPREFIX/system.reg" ] || { echo "wine-run: could not create $WINEPREFIX" >&2; exit 1; }
}

remove() {
  if [ -e "$WINEPREFIX" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}

run() {
  local version=""
  if [ "${1:-}" = "--windows" ]; then
    version="$2"
    shift 2
  fi
  local exe="$1"
  shift
  [ -e "$WINEPREFIX/system.reg" ] || setup
  if [ -n "$version" ]; then
    "$WINE" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$exe")" /v Version /d "$version" /f \
      >/dev/null 2>&1
  fi
  exec "$WINE" "$exe" "$@"
}

case "${1:-}" in
  setup) setup ;;
  remove) remove ;;
  run) shift; run "$@" ;;
  *) echo "usage: $0 setup | run [--windows VER] EXE [ARGS...] | remove" >&2; exit 2 ;;
esac
