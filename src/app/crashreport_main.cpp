// haloscape-crashreport: started by the crash handler of a dying haloscape
// (--dump FILE --pid N), or by the next start for dumps left behind
// (--pending DIR). Sends the fatal record and uploads each dump.

#include "app/startup.h"
#include "report/crashreporter.h"
#include "crash/crashcapture.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {
// However the network behaves, this program does not stay around.
constexpr int HardLimitMs = 5 * 60 * 1000;

int usage()
{
    std::fputs("usage: haloscape-crashreport --dump FILE [--pid N] | --pending DIR\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(Startup::OrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(Startup::OrganizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(Startup::ApplicationName));

    const QStringList args = app.arguments().mid(1);
    QString dump;
    QString pendingDir;
    qint64 pid = 0;
    for (int i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--dump") && hasValue)
            dump = args[++i];
        else if (args[i] == QLatin1String("--pid") && hasValue)
            pid = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--pending") && hasValue)
            pendingDir = args[++i];
        else
            return usage();
    }
    if (dump.isEmpty() == pendingDir.isEmpty())
        return usage();

    if (pid > 0)
        CrashReporter::repaintDesktop(pid);

    QStringList dumps;
    if (!dump.isEmpty())
        dumps << dump;
    else
        dumps = CrashCapture::leftoverDumps(pendingDir);

    CrashReporter reporter;
    QObject::connect(&reporter, &CrashReporter::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QTimer::singleShot(HardLimitMs, &app, &QCoreApplication::quit);
    reporter.handle(dumps, !pendingDir.isEmpty());
    return app.exec();
}
