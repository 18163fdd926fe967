#!/usr/bin/env bash
# Builds the Debian package haloscape_<version>_<arch>.deb from the build tree
# and checks it with lintian, appstreamcli and desktop-file-validate.
#
#   bash scripts/package.sh [--no-build] [--no-check] [--out DIR]
#
# The package is what `cmake --install --prefix /usr` lays out (dist/), with
# the programs stripped, the man page compressed, and the files of
# dist/debian: the package description (control), changelog, copyright,
# lintian overrides and the mark that dpkg owns the installation. Its
# dependencies are what dpkg-shlibdeps finds the programs linked against.
#   --no-build  package the build tree as it is (scripts/build.sh otherwise)
#   --no-check  skip the three validators
#   --out DIR   where the package goes (default <build>/package)
# HALOSCAPE_BUILD_DIR names the build tree (default build). The last line
# printed is the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

build_first=1
check=1
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build_first="" ;;
    --no-check) check="" ;;
    --out) out="${2:?--out needs a folder}"; shift ;;
    *) echo "usage: $0 [--no-build] [--no-check] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done
fail() { echo "package: $*" >&2; exit 1; }

[ -n "$build_first" ] && bash scripts/build.sh
build="$(cd "${HALOSCAPE_BUILD_DIR:-build}" && pwd)"
out="$(mkdir -p "${out:-$build/package}" && cd "${out:-$build/package}" && pwd)"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache_value CMAKE_PROJECT_VERSION)"
appdir="$(cache_value HALOSCAPE_INSTALL_APPDIR)"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
case "$appdir" in /* | "") fail "HALOSCAPE_INSTALL_APPDIR must be a folder under the prefix, not '$appdir'" ;; esac

# The changelog and the AppStream releases name the version being packaged.
changelog_version="$(dpkg-parsechangelog -l dist/debian/changelog -S Version)"
[ "$changelog_version" = "$version" ] ||
  fail "dist/debian/changelog starts with $changelog_version: add an entry for $version"
grep -q "<release version=\"$version\"" dist/com.brenlo.haloscape.metainfo.xml ||
  fail "dist/com.brenlo.haloscape.metainfo.xml has no <release> for $version"
# Its screenshots are the pictures in docs/, at the size it states.
while read -r width height name; do
  [ -f "docs/$name" ] || fail "the screenshot $name is not in docs/"
  [ "$(identify -format '%w %h' "docs/$name")" = "$width $height" ] ||
    fail "docs/$name is not ${width}x$height as the AppStream file says"
done < <(sed -n 's#.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*#\1 \2 \3#p' \
  dist/com.brenlo.haloscape.metainfo.xml)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
cp dist/debian/control dist/debian/changelog "$work/debian/"
stage="$work/debian/haloscape"
# Every file gets the dates of the changelog entry, so the same tree makes
# the same package.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l dist/debian/changelog -S Timestamp)"
export SOURCE_DATE_EPOCH

# --- the installation tree ----------------------------------------------
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
cat dist/debian/install-package.ini >>"$stage/usr/$appdir/install.ini"

# Strips an ELF program for the package and keeps, compressed in the
# section .gnu_debugdata, the names of its functions: the crash reporter
# names each frame of a crash's stack from them (libdw reads that section).
strip_keeping_function_names() {
  local program="$1" tmp="$work/strip"
  mkdir -p "$tmp"
  # The exported ones are in the dynamic symbol table already.
  nm -D --format=posix --defined-only "$program" | awk '{ print $1 }' | LC_ALL=C sort -u >"$tmp/dynamic"
  nm --format=posix --defined-only "$program" | awk '$2 ~ /^[TtWw]$/ { print $1 }' | LC_ALL=C sort -u >"$tmp/functions"
  LC_ALL=C comm -13 "$tmp/dynamic" "$tmp/functions" >"$tmp/keep"
  objcopy --only-keep-debug "$program" "$tmp/debug"
  objcopy --strip-all --remove-section=.gdb_index --remove-section=.comment \
    --keep-symbols="$tmp/keep" "$tmp/debug" "$tmp/mini"
  rm -f "$tmp/mini.xz"
  xz --threads=1 "$tmp/mini"
  strip --remove-section=.comment --remove-section=.note "$program"
  objcopy --add-section .gnu_debugdata="$tmp/mini.xz" "$program"
  rm -f "$tmp"/*
}
elf_files=()
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    strip_keeping_function_names "$file"
    elf_files+=("$file")
  fi
done < <(find "$stage" -type f -print0)
[ "${#elf_files[@]}" -gt 0 ] || fail "no programs in the installation tree"

gzip -9n "$stage/usr/share/man/man1/haloscape.1"
doc="$stage/usr/share/doc/haloscape"
install -d "$doc" "$stage/usr/share/lintian/overrides"
install -m 644 dist/debian/copyright "$doc/copyright"
gzip -9nc dist/debian/changelog >"$doc/changelog.gz"
install -m 644 dist/debian/haloscape.lintian-overrides "$stage/usr/share/lintian/overrides/haloscape"

# Owner-writable, readable by all, whatever the umask was.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod u+rw,go+r,go-w {} +
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# --- the package ----------------------------------------------------------
mkdir "$stage/DEBIAN"
(
  cd "$work"
  dpkg-shlibdeps -Tdebian/haloscape.substvars "${elf_files[@]#"$work/"}"
  dpkg-gencontrol -phaloscape -Pdebian/haloscape -Tdebian/haloscape.substvars
)
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
arch="$(dpkg-architecture -q DEB_HOST_ARCH)"
deb="$out/haloscape_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "package: depends on $(dpkg-deb -f "$deb" Depends)"
echo "package: $(du -k "$deb" | cut -f1) KiB, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"

# --- the checks -----------------------------------------------------------
if [ -n "$check" ]; then
  # Every warning is fixed or overridden with its reason
  # (dist/debian/haloscape.lintian-overrides).
  lintian --fail-on error,warning --display-level '>=info' --show-overrides "$deb" |
    sed 's/^/package: lintian: /'
  appstreamcli validate --no-net "$stage/usr/share/metainfo/com.brenlo.haloscape.metainfo.xml" |
    sed 's/^/package: appstream: /'
  desktop-file-validate "$stage/usr/share/applications/haloscape.desktop"
  echo "package: lintian, appstreamcli and desktop-file-validate passed"
fi
echo "$deb"
