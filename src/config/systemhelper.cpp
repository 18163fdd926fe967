/*
 * Small queries on disk space and screens that return neutral values instead of failing. The disk
 * query delegates to the Windows helper there and to QStorageInfo elsewhere; the screen queries
 * all guard on a running GUI application, so they are callable before one exists and then report
 * no screens and index 0.
 */
#include "systemhelper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include "config/win32system.h"
#include <QDir>
#endif

namespace SystemHelper {

quint64 diskSpace(const QString &path, bool total)
{
#ifdef Q_OS_WIN
    return Win32System::diskSpace(QDir::toNativeSeparators(path).toStdWString(), total);
#else
    const QStorageInfo storage(path);
    // An invalid or unmounted path reports 0 rather than an error.
    if (!storage.isValid() || !storage.isReady())
        return 0;
    const qint64 bytes = total ? storage.bytesTotal() : storage.bytesFree();
    // A negative count from QStorageInfo also becomes 0, so callers never see a wrapped-around
    // huge value.
    return bytes > 0 ? quint64(bytes) : 0;
#endif
}

QList<int> screenIndexes()
{
    QList<int> indexes;
    // The indexes run from 0 to screenCount() - 1, so the list is empty without a GUI application.
    for (int i = 0; i < screenCount(); ++i)
        indexes.append(i);
    return indexes;
}

int primaryScreenIndex()
{
    if (!qGuiApp)
        return 0;
    const int index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    // Falls back to index 0 when the primary screen is not in the list.
    return index < 0 ? 0 : index;
}

bool primaryAvailableGeometry(QRect &geometry)
{
    if (!qGuiApp || !QGuiApplication::primaryScreen())
        return false;
    // On false, geometry is left exactly as the caller passed it.
    geometry = QGuiApplication::primaryScreen()->availableGeometry();
    return true;
}

bool screenAt(int index, QScreen *&screen)
{
    if (!qGuiApp)
        return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Out-of-range indexes and null entries both fail, and screen is then left unchanged.
    if (index < 0 || index >= screens.size() || !screens.at(index))
        return false;
    screen = screens.at(index);
    return true;
}

int screenCount()
{
    return qGuiApp ? QGuiApplication::screens().size() : 0;
}

} // namespace SystemHelper
