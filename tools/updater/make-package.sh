#!/usr/bin/env bash
# make-package.sh [--version X.Y.Z.W] BUILD_DIR OUT.zip: an update package of
# the installation tree that `cmake --install` lays out from BUILD_DIR (see
# README.md). --version stamps that version into the packaged program (what
# it shows, reports and sends with release checks) without compiling again.
set -euo pipefail
version=""
if [ "${1:-}" = "--version" ]; then
  version="${2:?--version needs a value}"
  shift 2
fi
build=${1:?usage: $0 [--version X.Y.Z.W] BUILD_DIR OUT.zip}
out=$(realpath -m "${2:?usage: $0 [--version X.Y.Z.W] BUILD_DIR OUT.zip}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
appdir=$(sed -n 's/^HALOSCAPE_INSTALL_APPDIR:STRING=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ -n "$version" ]; then
  bash "$(dirname "$0")/stamp-version.sh" "$prefix/${appdir:-lib/haloscape}/haloscape" "$version"
fi
rm -f "$out"
(cd "$prefix/${appdir:-lib/haloscape}" && zip -q -r -y "$out" .)
md5sum "$out"
