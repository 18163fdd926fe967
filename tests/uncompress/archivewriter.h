#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes small archives with stored (uncompressed) items byte by byte, for
// fixtures the packing tools refuse to make: names with "..", absolute names,
// "\" separators, links, and RAR archives, which no free tool creates.
struct ArchiveItem
{
    QByteArray name;
    QByteArray data;
    // A symbolic link whose target is data (zip only).
    bool symlink = false;
    // Stores a wrong checksum so the item fails its check.
    bool badCrc = false;
};

namespace ArchiveWriter {
quint32 crc32(const QByteArray &data);
QByteArray zip(const QList<ArchiveItem> &items);
// RAR 2.9 ("Rar!" 1.5-4.x block format), items stored with method 0x30.
QByteArray rar(const QList<ArchiveItem> &items);
} // namespace ArchiveWriter
