#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class OssClient;
class QLockFile;

// The work of the crash report program, in a healthy process of its own:
// for each dump, the fatal record with a short stack text, then the upload
// to the object store; a failed upload is logged and sent as an error
// record. A dump whose upload succeeded is removed; one that failed stays
// for the next start, which tries once more and then removes it.
class CrashReporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CrashReporter)
public:
    static constexpr int FatalLevel = 4;
    static constexpr int FatalCode = -99999;
    static constexpr int FatalLine = 81;
    static constexpr int UploadFailedLevel = 3;
    static constexpr int UploadFailedCode = -99998;
    static constexpr int UploadFailedLine = 97;
    static constexpr const char *SourceFile = "..\\src\\tool\\minidump";
    static constexpr const char *KeyPrefix = "haloscape/";
    // How long records still on their way may take once the dumps are done.
    static constexpr int FlushMs = 15000;

    explicit CrashReporter(QObject *parent = nullptr);
    ~CrashReporter() override;

    // Sends the dumps one after the other, then emits finished. A dump that
    // another crash report program is working on is skipped. With
    // lastAttempt, every dump is removed after its attempt.
    void handle(const QStringList &dumps, bool lastAttempt);

    // The stack text of a dump: the text the Windows filter wrote beside it,
    // else the dump's crashed thread unwound and symbolised here.
    static QString stackTextFor(const QString &dumpPath);
    // "in exception handler", "\r\n", the stack text.
    static QString fatalMessage(const QString &stackText);

    // Waits (a little) for the crashed process to be gone, then asks the
    // desktop under its wallpaper to repaint, over a connection of our own.
    static void repaintDesktop(qint64 crashedPid);

signals:
    void finished();

private:
    void next();
    void onPutFinished(bool success, const QString &errorMessage);
    void finishCurrent(bool uploaded);

    QStringList m_queue;
    bool m_lastAttempt = false;
    QString m_current;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<OssClient> m_oss;
};
