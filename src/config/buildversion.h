#pragma once

#include <QString>

// The program's own version: shown in the settings dialog, printed by
// --version, sent with release checks and in every report.
//
// It lives in the executable as text after a fixed marker, so a release
// can stamp a version into a built program without compiling it again
// (tools/updater/make-package.sh --version). Every reader goes through
// here and therefore sees the stamped value.
namespace BuildVersion {

// The marker that precedes the version text in the executable file.
constexpr const char StampMarker[] = "@(#)haloscape-version:";
// Room for the version text after the marker, terminating zero included.
constexpr int StampCapacity = 32;

QString text();

} // namespace BuildVersion
