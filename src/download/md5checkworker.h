#pragma once

#include <QObject>
#include <QString>

// Hashes one file off the GUI thread; the result comes back through a queued
// signal.
class MD5CheckWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MD5CheckWorker)
public:
    explicit MD5CheckWorker(const QString &filePath, QObject *parent = nullptr);

    // Lower-case hexadecimal MD5 of a file, read in large unbuffered blocks;
    // empty when the file cannot be opened or read.
    static QString fileMd5(const QString &filePath);

signals:
    void md5Checkfinished(QString md5String);

public slots:
    void onGetMD5();

private:
    QString m_filePath;
};
