#pragma once

#include <QByteArray>
#include <QString>

// Test files with known contents: the same seed always gives the same bytes.

QByteArray pseudoRandomBytes(qint64 size, quint64 seed = 1);

// Writes size pseudo-random bytes to path (creating its folders), piece by
// piece so large files cost no memory. Returns their MD5 as lower-case hex,
// empty on failure.
QString writeRandomFile(const QString &path, qint64 size, quint64 seed = 1);

// Writes data to path, creating its folders.
bool writeFile(const QString &path, const QByteArray &data);

// The whole content of a file, empty if it cannot be read.
QByteArray readFile(const QString &path);

// The MD5 of a file as lower-case hex, empty if it cannot be read.
QString fileMd5(const QString &path);
