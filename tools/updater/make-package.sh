#!/usr/bin/env bash
# make-package.sh BUILD_DIR OUT.zip: an update package of the installation
# tree that `cmake --install` lays out from BUILD_DIR (see README.md).
set -euo pipefail
build=$1
out=$(realpath -m "$2")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
appdir=$(sed -n 's/^HALOSCAPE_INSTALL_APPDIR:STRING=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >/dev/null
rm -f "$out"
(cd "$prefix/${appdir:-lib/haloscape}" && zip -q -r -y "$out" .)
md5sum "$out"
