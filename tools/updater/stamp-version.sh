#!/usr/bin/env bash
# stamp-version.sh PROGRAM X.Y.Z.W: writes a version into a built program.
# The program keeps its version as text after the marker
# "@(#)haloscape-version:" in a field of 32 bytes (src/config/buildversion.*);
# the field is rewritten in place, padded with zero bytes, so nothing else in
# the file moves.
set -euo pipefail
program=${1:?usage: $0 PROGRAM VERSION}
version=${2:?usage: $0 PROGRAM VERSION}
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "stamp-version: not a version: $version" >&2; exit 1; }
[ ${#version} -lt 32 ] || { echo "stamp-version: version too long: $version" >&2; exit 1; }
perl -0777 -pi -e '
  BEGIN { $version = shift @ARGV; $capacity = 32 }
  $marker = "\@(#)haloscape-version:";
  # Exactly the field: the marker, a version and its zero bytes.
  $count = s/\Q$marker\E(?=[0-9.]+\0).{$capacity}/$marker . $version . ("\0" x ($capacity - length $version))/gse;
  die "stamp-version: no version field in the program\n" unless $count;
' "$version" "$program"
