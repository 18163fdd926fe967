#pragma once

#include <QString>

// install.ini beside the program marks its folder as an installation (see
// dist/install.ini). A distribution package adds the group [Package] with
// the package manager that owns the files: such an installation is updated
// by that package manager only, never by the program or its updater.
namespace InstallMarker {
inline constexpr const char *FileName = "install.ini";

// The package manager named in <installDir>/install.ini ("dpkg"), or an
// empty text when the folder holds no marker or the marker names none.
QString packageManager(const QString &installDir);
bool isPackageManaged(const QString &installDir);
} // namespace InstallMarker
