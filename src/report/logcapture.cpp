#include "logcapture.h"

#include "config/settingconfig.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <easylogging++.h>

namespace LogCapture {

namespace {
constexpr auto DispatchId = "haloscape-log-file";

// Messages may still come while static objects are destroyed at exit, so
// the capture's state is never destroyed.
struct State
{
    QMutex mutex;
    std::shared_ptr<LogFile> file;
    QtMessageHandler previousHandler = nullptr;
    bool dispatchInstalled = false;
};

State &state()
{
    static State *const instance = new State;
    return *instance;
}

// Writing may itself log (a file error reported by Qt); that message must not
// come back into the file on the same thread.
thread_local bool t_writing = false;

std::shared_ptr<LogFile> currentFile()
{
    QMutexLocker locker(&state().mutex);
    return state().file;
}

void writeLine(char level, const QString &text)
{
    if (t_writing)
        return;
    const std::shared_ptr<LogFile> file = currentFile();
    if (!file)
        return;
    t_writing = true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    file->writeLine(QStringLiteral("%1 %2 %3").arg(stamp, QString(QLatin1Char(level)), text));
    t_writing = false;
}

char qtLevel(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtInfoMsg:
        return 'I';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'E';
    case QtFatalMsg:
        return 'F';
    }
    return '?';
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    writeLine(qtLevel(type), qFormatLogMessage(type, context, message));
    // The previous handler ends the process on a fatal message, so the file
    // gets the line first.
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&state().mutex);
        previous = state().previousHandler;
    }
    if (previous)
        previous(type, context, message);
}

char elppLevel(el::Level level)
{
    switch (level) {
    case el::Level::Debug:
    case el::Level::Trace:
    case el::Level::Verbose:
        return 'D';
    case el::Level::Info:
        return 'I';
    case el::Level::Warning:
        return 'W';
    case el::Level::Error:
        return 'E';
    case el::Level::Fatal:
        return 'F';
    default:
        return 'I';
    }
}

// The logging library hands each line to its registered callbacks as well
// as to its own console output.
class FileDispatch final : public el::LogDispatchCallback
{
protected:
    void handle(const el::LogDispatchData *data) override
    {
        const el::LogMessage *message = data->logMessage();
        writeLine(elppLevel(message->level()), QString::fromStdString(message->message()));
    }
};

QStringList secretValues()
{
    SettingConfig *config = SettingConfig::instance();
    return {config->value(Settings::OssAccessKeySecret), config->value(Settings::ReportSignKey)};
}
} // namespace

void install(const QString &logDirectory, LogFile::Limits limits)
{
    auto file = std::make_shared<LogFile>(QDir(logDirectory).filePath(QLatin1String(FileName)), limits);
    // Secrets are known before the first line is written.
    file->setSecrets(secretValues());
    State &current = state();
    QMutexLocker locker(&current.mutex);
    current.file = std::move(file);
    if (!current.previousHandler)
        current.previousHandler = qInstallMessageHandler(messageHandler);
    if (!current.dispatchInstalled)
        current.dispatchInstalled = el::Helpers::installLogDispatchCallback<FileDispatch>(DispatchId);
}

void uninstall()
{
    QMutexLocker locker(&state().mutex);
    state().file.reset();
}

LogFile *file()
{
    QMutexLocker locker(&state().mutex);
    return state().file.get();
}

void refreshSecrets()
{
    if (const std::shared_ptr<LogFile> file = currentFile())
        file->setSecrets(secretValues());
}

} // namespace LogCapture
