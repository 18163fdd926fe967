#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QScreen;

// Free disk space and the screen queries the dialogs and the wallpaper
// manager share.
namespace SystemHelper {
// Total capacity of the volume holding path when total is true, else its free
// bytes (not only those available to this user); 0 when it cannot be read.
quint64 diskSpace(const QString &path, bool total);

QList<int> screenIndexes();
int primaryScreenIndex();
bool primaryAvailableGeometry(QRect &geometry);
bool screenAt(int index, QScreen *&screen);
int screenCount();
} // namespace SystemHelper
