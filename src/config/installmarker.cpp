/*
 * Reads the package manager named in the [Package] group of an installation's marker file, so
 * callers can tell a package-owned installation from one the program may update itself.
 */
#include "installmarker.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace InstallMarker {

QString packageManager(const QString &installDir)
{
    const QString marker = QDir(installDir).filePath(QLatin1String(FileName));
    // The empty check matters: QDir of an empty path resolves the marker against the current
    // directory, which would read some unrelated install.ini.
    if (installDir.isEmpty() || !QFileInfo(marker).isFile())
        return QString();
    const QSettings settings(marker, QSettings::IniFormat);
    return settings.value(QStringLiteral("Package/manager")).toString().trimmed();
}

bool isPackageManaged(const QString &installDir)
{
    return !packageManager(installDir).isEmpty();
}

} // namespace InstallMarker
