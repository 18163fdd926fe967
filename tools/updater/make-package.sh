#!/usr/bin/env bash
# make-package.sh [--version X.Y.Z.W] [--sign KEYFILE] BUILD_DIR OUT.zip: an
# update package of the installation tree that `cmake --install` lays out from
# BUILD_DIR (see README.md). --version stamps that version into the packaged
# program (what it shows, reports and sends with release checks) without
# compiling again. --sign signs the package with the secret key in KEYFILE
# (made by `haloscape-keytool generate`) and writes the signature, the value
# of the release reply's "package_signature", to OUT.zip.sig.
set -euo pipefail
usage="usage: $0 [--version X.Y.Z.W] [--sign KEYFILE] BUILD_DIR OUT.zip"
version=""
key=""
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="${2:?--version needs a value}"; shift 2 ;;
    --sign) key="${2:?--sign needs a key file}"; shift 2 ;;
    --*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:?$usage}
out=$(realpath -m "${2:?$usage}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
appdir=$(sed -n 's/^HALOSCAPE_INSTALL_APPDIR:STRING=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ -n "$version" ]; then
  bash "$(dirname "$0")/stamp-version.sh" "$prefix/${appdir:-lib/haloscape}/haloscape" "$version"
fi
rm -f "$out" "$out.sig"
(cd "$prefix/${appdir:-lib/haloscape}" && zip -q -r -y "$out" .)
md5sum "$out"
if [ -n "$key" ]; then
  "$build/bin/haloscape-keytool" sign "$key" "$out" >"$out.sig"
  echo "signature: $(cat "$out.sig") ($out.sig)"
fi
