#include "fuzzsupport.h"

#include "config/settingconfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString s_workDir;

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Thousands of inputs a second: the program's own log lines would drown
    // the fuzzer's. A fatal message is still a finding.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

int openUp(const char *path, const struct stat *status, int type, struct FTW *)
{
    // Folders an archive made without write or search rights would keep
    // their contents; links are never followed (FTW_PHYS).
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (status->st_mode & 07777) | S_IRWXU);
    return 0;
}

int removeItem(const char *path, const struct stat *, int, struct FTW *)
{
    ::remove(path);
    return 0;
}

// At exit, when Qt's own globals may be gone already: plain C only.
char s_workDirNative[4096];
void removeWorkDir()
{
    if (!s_workDirNative[0])
        return;
    ::nftw(s_workDirNative, openUp, 16, FTW_PHYS);
    ::nftw(s_workDirNative, removeItem, 16, FTW_PHYS | FTW_DEPTH);
}
} // namespace

// Nothing a fuzz run writes needs to survive a power cut, and the program
// commits its files (settings, model.dd, the state file) with a flush to the
// disk each time: on a busy disk that would be most of every run. These
// take the place of the C library's for the whole process.
extern "C" int fsync(int fd)
{
    return ::fcntl(fd, F_GETFD) == -1 ? -1 : 0;
}

extern "C" int fdatasync(int fd)
{
    return fsync(fd);
}

namespace FuzzSupport {

void start(int *argc, char ***argv, Application kind)
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/haloscape-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    s_workDir = QString::fromLocal8Bit(pattern);
    std::snprintf(s_workDirNative, sizeof s_workDirNative, "%s", pattern.constData());
    std::atexit(removeWorkDir);

    qputenv("HALOSCAPE_CONFIG_DIR", QFile::encodeName(s_workDir + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QCoreApplication::setOrganizationName(QStringLiteral("Brenlo"));
    QCoreApplication::setApplicationName(QStringLiteral("HaloscapeFuzz"));
    // Kept to the end of the process: destroyed among the other globals at
    // exit, it would outlive what it uses.
    if (kind == Application::Widgets)
        new QApplication(*argc, *argv);
    else
        new QCoreApplication(*argc, *argv);
}

QString workDir()
{
    return s_workDir;
}

QString freshDir(const QString &name)
{
    const QString path = s_workDir + QLatin1Char('/') + name;
    removeTree(path);
    QDir().mkpath(path);
    return path;
}

void removeTree(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::lstat(native.constData(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        ::nftw(native.constData(), openUp, 16, FTW_PHYS);
    if (S_ISDIR(status.st_mode))
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void resetSettings()
{
    SettingConfig::resetForTests();
    removeTree(s_workDir + QStringLiteral("/config"));
    // What the main window does first at start-up: the cache goes beside
    // config.ini, in this run's folder.
    SettingConfig *config = SettingConfig::instance();
    config->setCacheDir(SettingConfig::defaultCacheDir());
    if (!config->getCacheDir().startsWith(s_workDir + QLatin1Char('/')))
        fail(__FILE__, __LINE__, QStringLiteral("the cache is not in the run's folder: ") + config->getCacheDir());
}

QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

void fail(const char *file, int line, const QString &what)
{
    stopGuardingWrites();
    // Inputs can be long; the saved input has it all.
    const QString shown = what.size() > 600 ? what.left(300) + QStringLiteral(" [...] ") + what.right(300) : what;
    std::fprintf(stderr, "\n==fuzz== property broken at %s:%d: %s\n", file, line, qPrintable(shown));
    std::abort();
}

} // namespace FuzzSupport
