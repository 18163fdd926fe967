/*
 * Reports crash dumps one at a time. handle keeps the list and builds an object store client from
 * the settings. next takes the first dump it can lock, sends the fatal record and starts the
 * upload. onPutFinished and finishCurrent then remove or keep the dump, release its lock and
 * schedule next again. When the list is empty, pending records are flushed and finished is
 * emitted.
 */
#include "report/crashreporter.h"

#include "config/settingconfig.h"
#include "report/ossclient.h"
#include "report/reporter.h"
#include "crash/stacktext.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#else
#include "crash/dumpsymbolizer.h"
#include "crash/minidumpreader.h"
#include "desktop/x11desktopbackend.h"

#include <X11/Xlib.h>
#endif

namespace {

QString sidecarPath(const QString &dumpPath)
{
    // For example, "a.dmp" has its text in "a.dmp.txt".
    return dumpPath + QStringLiteral(".txt");
}

#ifndef Q_OS_WIN
// True while the process exists and is not yet a zombie.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name sits in parentheses and may itself contain ")", so the last one is used;
    // the state letter is two characters after it, as in "42 (a) b) S ..." giving 'S'.
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}
#endif

} // namespace

CrashReporter::CrashReporter(QObject *parent)
    : QObject(parent)
{
}

CrashReporter::~CrashReporter() = default;

QString CrashReporter::fatalMessage(const QString &stackText)
{
    return QStringLiteral("%1\r\n%2").arg(QStringLiteral("in exception handler"), stackText);
}

QString CrashReporter::stackTextFor(const QString &dumpPath)
{
    QFile written(sidecarPath(dumpPath));
    if (written.open(QIODevice::ReadOnly))
        return QString::fromUtf8(written.readAll());
#ifdef Q_OS_WIN
    // On Windows, when no text was written, the stack text is built with code 0 and no frames.
    return QString::fromLatin1(StackText::format(0, {}).c_str());
#else
    MinidumpReader dump;
    // A dump that cannot be read gives the same empty stack text instead of failing.
    if (!dump.loadFile(QFile::encodeName(dumpPath).toStdString()))
        return QString::fromStdString(StackText::format(0, {}));
    const std::vector<StackFrame> frames = DumpSymbolizer::walk(dump);
    return QString::fromStdString(StackText::format(DumpSymbolizer::exceptionCode(dump), frames));
#endif
}

void CrashReporter::repaintDesktop(qint64 crashedPid)
{
#ifdef Q_OS_WIN
    Q_UNUSED(crashedPid)
#else
    // Our windows go with the process; repaint what they covered after that.
    const QDeadlineTimer deadline(3000);
    // Polls every 20 ms for at most 3 s; a pid of 0 or less skips the wait.
    while (crashedPid > 0 && processAlive(crashedPid) && !deadline.hasExpired())
        QThread::msleep(20);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    {
        // The backend lives in its own scope, so it is gone before its display connection is
        // closed.
        X11DesktopBackend desktop(display);
        desktop.updateWindow(desktop.findWorkerWindow());
    }
    XCloseDisplay(display);
#endif
}

void CrashReporter::handle(const QStringList &dumps, bool lastAttempt)
{
    // A later call replaces the queue and the client.
    m_queue = dumps;
    m_lastAttempt = lastAttempt;
    SettingConfig *settings = SettingConfig::instance();
    m_oss =
        std::make_unique<OssClient>(settings->value(Settings::OssEndpoint), settings->value(Settings::OssAccessKeyId),
                                    settings->value(Settings::OssAccessKeySecret));
    connect(m_oss.get(), &OssClient::putFinished, this, &CrashReporter::onPutFinished);
    // next runs from the event loop after handle has returned, so finished cannot be emitted
    // before the caller connects to it, even for an empty list.
    QTimer::singleShot(0, this, &CrashReporter::next);
}

void CrashReporter::next()
{
    while (!m_queue.isEmpty()) {
        const QString path = m_queue.takeFirst();
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        // A stale time of 0 means Qt never takes the lock from its holder; tryLock(0) gives up at
        // once instead of waiting.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue; // another crash report program has it
        QFile file(path);
        // A dump that cannot be read is skipped and stays on disk; its lock is released as the
        // loop moves on.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        file.close();

        m_current = path;
        // The lock is held until finishCurrent, for as long as the upload runs.
        m_lock = std::move(lock);
        const QString stackText = stackTextFor(path);
        Reporter::instance()->reportLog(FatalLevel, fatalMessage(stackText), FatalCode, QString::fromLatin1(SourceFile),
                                        FatalLine);
        const QString bucket = SettingConfig::instance()->value(Settings::OssBucket);
        m_oss->putObject(bucket, QLatin1String(KeyPrefix) + QFileInfo(path).fileName(), content);
        // Only one upload runs at a time; the loop resumes from finishCurrent.
        return;
    }
    Reporter::instance()->flush(FlushMs);
    emit finished();
}

void CrashReporter::onPutFinished(bool success, const QString &errorMessage)
{
    if (!success) {
        const QString text = QStringLiteral("upload dump file failed ") + errorMessage;
        qDebug().noquote() << text;
        Reporter::instance()->reportLog(UploadFailedLevel, text, UploadFailedCode, QString::fromLatin1(SourceFile),
                                        UploadFailedLine);
    }
    finishCurrent(success);
}

void CrashReporter::finishCurrent(bool uploaded)
{
    // A failed upload that is not the last attempt keeps the dump and its text for the next start.
    if (uploaded || m_lastAttempt) {
        QFile::remove(m_current);
        QFile::remove(sidecarPath(m_current));
    }
    m_current.clear();
    m_lock.reset();
    // Scheduled rather than called, so next does not run inside the putFinished emission.
    QTimer::singleShot(0, this, &CrashReporter::next);
}
