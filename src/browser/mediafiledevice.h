#pragma once

#include <QFile>
#include <QIODevice>

// A read-only, seekable view of a stored media file without its two leading
// bytes, which are not part of the media: position 0 is file byte 2 and the
// size is the file size minus 2. Reads go straight to the file. Files the
// user added are stored as they are and hide nothing (hiddenBytes 0).
class MediaFileDevice final : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaFileDevice)
public:
    static constexpr qint64 HiddenBytes = 2;

    explicit MediaFileDevice(const QString &path, QObject *parent = nullptr, qint64 hiddenBytes = HiddenBytes);
    ~MediaFileDevice() override;

    // Opens read-only; fails when the file is missing, unreadable or holds
    // nothing beyond the hidden bytes.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QFile m_file;
    qint64 m_hidden;
};
