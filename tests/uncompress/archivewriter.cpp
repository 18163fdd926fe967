/*
 * Builds ZIP and RAR archives in memory with every item stored uncompressed, for the uncompress
 * tests. Both writers lay out each header field by field through the little-endian put16 and put32
 * helpers and take each item's checksum from crc32; an item marked badCrc gets that checksum with
 * its lowest bit flipped, so a reader rejects just that item. zip collects the central records in
 * a second buffer while writing local headers, and appends them with the end record once every
 * offset is known.
 */
#include "archivewriter.h"

#include <QtEndian>

namespace {

// Little-endian appenders, as both formats store every number that way.
void put16(QByteArray &out, quint32 value)
{
    // Only the low 16 bits are written; higher bits are dropped, which put32 relies on when it
    // passes the whole value's low half.
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// 2024-01-01 00:00 in MS-DOS date/time form.
constexpr quint32 kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
// Midnight is zero in DOS time; the date above works out as (44 << 9) | (1 << 5) | 1 = 22561.
constexpr quint32 kDosTime = 0;

// A RAR block: CRC16 (low half of the CRC32 of everything after it) + body.
QByteArray rarBlock(const QByteArray &body)
{
    QByteArray block;
    put16(block, ArchiveWriter::crc32(body) & 0xffff);
    return block + body;
}

} // namespace

quint32 ArchiveWriter::crc32(const QByteArray &data)
{
    // The usual reflected CRC-32 table, filled on the first call; table[1] is nonzero once filled,
    // so it marks the table as ready.
    static quint32 table[256] = {};
    if (table[1] == 0) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    // Starting from all ones and inverting at the end; for empty data the two cancel and the
    // result is 0.
    quint32 crc = 0xffffffffu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray ArchiveWriter::zip(const QList<ArchiveItem> &items)
{
    QByteArray out;
    QByteArray central;
    for (const ArchiveItem &item : items) {
        // XOR with 1 changes only the lowest bit, so a badCrc item's stored checksum never matches
        // its data.
        const quint32 crc = crc32(item.data) ^ (item.badCrc ? 0x1u : 0u);
        // Where this item's local header starts; the central record stores it so readers can find
        // the item.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        // Compressed and uncompressed sizes are equal, as the data is stored as is.
        put32(out, quint32(item.data.size()));
        put32(out, quint32(item.data.size()));
        put16(out, quint32(item.name.size()));
        put16(out, 0);
        out += item.name;
        out += item.data;

        // Unix mode for a link or a plain file; it goes into the high 16 bits of the external
        // attributes below.
        const quint32 mode = item.symlink ? 0120777 : 0100644;
        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20); // made by Unix, so the mode is read
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, quint32(item.data.size()));
        put32(central, quint32(item.data.size()));
        put16(central, quint32(item.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, mode << 16);
        put32(central, offset);
        central += item.name;
    }
    // The central directory begins right after the last item's data.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(items.size()));
    put16(out, quint32(items.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

QByteArray ArchiveWriter::rar(const QList<ArchiveItem> &items)
{
    QByteArray out = QByteArrayLiteral("Rar!\x1a\x07\x00");

    QByteArray mainHeader;
    mainHeader.append(char(0x73));
    put16(mainHeader, 0);
    // Header size 13: CRC 2, type 1, flags 2, size 2, then the 2 and 4 bytes that follow.
    put16(mainHeader, 13);
    put16(mainHeader, 0);
    put32(mainHeader, 0);
    out += rarBlock(mainHeader);

    for (const ArchiveItem &item : items) {
        QByteArray header;
        header.append(char(0x74));
        put16(header, 0x8000); // data follows the header
        // Header size 32 plus the name: 7 bytes of CRC, type, flags and size, then
        // 4+4+1+4+4+1+1+2+4 = 25 bytes of fields before the name.
        put16(header, quint32(32 + item.name.size()));
        put32(header, quint32(item.data.size()));
        put32(header, quint32(item.data.size()));
        header.append(char(0)); // MS-DOS host
        put32(header, crc32(item.data) ^ (item.badCrc ? 0x1u : 0u));
        put32(header, (kDosDate << 16) | kDosTime);
        header.append(char(20));   // version 2.0 needed to extract
        header.append(char(0x30)); // stored
        put16(header, quint32(item.name.size()));
        put32(header, 0x20); // archive attribute
        header += item.name;
        out += rarBlock(header);
        out += item.data;
    }

    QByteArray endHeader;
    endHeader.append(char(0x7b));
    put16(endHeader, 0x4000);
    // Seven bytes: CRC, type, flags and this size field, with nothing after them.
    put16(endHeader, 7);
    out += rarBlock(endHeader);
    return out;
}
