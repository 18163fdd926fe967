#include "crash/crashcapture.h"

#include "config/registrytool.h"
#include "config/settingconfig.h"
#include "crash/minidump.h"

#ifdef Q_OS_WIN
#include "desktop/workerutil.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
constexpr auto DumpFolderName = "crashdumps";
}

QString CrashCapture::dumpDirectory()
{
    return SettingConfig::configDirectory() + QLatin1Char('/') + QLatin1String(DumpFolderName);
}

QString CrashCapture::uploaderPath()
{
    return SettingConfig::executableDir() + QLatin1Char('/') + QLatin1String(UploaderName);
}

QString CrashCapture::dumpDeviceId()
{
    return RegistryTool::deviceUuid();
}

bool CrashCapture::install()
{
    const QString dir = dumpDirectory();
    QDir().mkpath(dir);
    // A dump holds the process's memory: the user's alone (the dumps
    // themselves are written 0600).
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The handlers keep copies in static storage; these only need to live
    // through install().
    const QByteArray dumpDir = QDir::toNativeSeparators(QFileInfo(dir).absoluteFilePath()).toUtf8();
    const QByteArray deviceId = dumpDeviceId().toUtf8();
    const QByteArray uploader = QDir::toNativeSeparators(uploaderPath()).toUtf8();
#ifdef Q_OS_WIN
    // The wallpaper windows die with the process: the filter asks the
    // desktop to repaint first. (On Linux the crash report program does it
    // over its own display connection, where it cannot deadlock.)
    MiniDump::setRepaintHook([] { WorkerWinManger::GetInstance()->RefreshWorker(); });
#endif
    MiniDump::Settings settings;
    settings.dumpDir = dumpDir.constData();
    settings.deviceId = deviceId.constData();
    settings.uploaderPath = uploader.constData();
    return MiniDump::install(settings);
}

QStringList CrashCapture::leftoverDumps(const QString &folder)
{
    const QDir dir(folder.isEmpty() ? dumpDirectory() : folder);
    const QFileInfoList found =
        dir.entryInfoList({QStringLiteral("DumpFile-*.dmp")}, QDir::Files, QDir::Time | QDir::Reversed);
    QStringList paths;
    for (const QFileInfo &info : found)
        paths << info.absoluteFilePath();
    return paths;
}

bool CrashCapture::sendLeftoverDumps()
{
    if (leftoverDumps().isEmpty())
        return false;
    return QProcess::startDetached(uploaderPath(), {QStringLiteral("--pending"), dumpDirectory()});
}
