// The journal an interrupted update leaves in the installation's backup
// folder, read by the next updater run to put everything back. The input
// is the journal; the installation holds a program, a folder with a file,
// a backup copy of each and a link to a folder of the user's; beside the
// installation (in the same sandbox) lie that folder and more of the
// user's files. Checks that putting back never changes anything outside
// the installation (every call that would is stopped and reported), and
// leaves the installation folder itself.

#include "fuzzsupport.h"

#include "packageinstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
QString s_sandbox;
QString s_install;

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        FuzzSupport::fail(__FILE__, __LINE__, QStringLiteral("cannot write ") + path);
}

// Every item of the sandbox outside the installation, with its content.
QStringList outsideInstallation()
{
    QStringList found;
    QDirIterator it(s_sandbox, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == s_install || path.startsWith(s_install + QLatin1Char('/')))
            continue;
        QFile file(path);
        found.append(path + QLatin1Char('=') +
                     QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : QByteArray()));
    }
    found.sort();
    return found;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    s_sandbox = FuzzSupport::freshDir(QStringLiteral("sandbox"));
    s_install = s_sandbox + QStringLiteral("/install");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::removeTree(s_sandbox);
    const QString backup = s_install + QLatin1Char('/') + QLatin1String(PackageInstaller::BackupName);
    writeFile(s_install + QStringLiteral("/haloscape"), "new program");
    writeFile(s_install + QStringLiteral("/sub/file"), "new file");
    writeFile(s_install + QStringLiteral("/config.ini"), "the user's settings");
    writeFile(backup + QStringLiteral("/files/haloscape"), "old program");
    writeFile(backup + QStringLiteral("/files/sub/file"), "old file");
    writeFile(s_sandbox + QStringLiteral("/outside/sentinel"), "the user's file");
    writeFile(s_sandbox + QStringLiteral("/x"), "the user's other file");
    QDir().mkpath(s_sandbox + QStringLiteral("/e"));
    // A folder of the user's linked into the installation.
    QFile::link(QStringLiteral("../outside"), s_install + QStringLiteral("/data"));
    writeFile(backup + QStringLiteral("/journal"), FuzzSupport::bytes(data, size));
    const QStringList before = outsideInstallation();

    PackageInstaller installer(s_install, QStringLiteral("haloscape"));
    FuzzSupport::guardWrites(s_install);
    installer.recoverInterrupted();
    FuzzSupport::stopGuardingWrites();

    FUZZ_CHECK(outsideInstallation() == before, QStringLiteral("putting back changed files outside the installation"));
    FUZZ_CHECK(QFileInfo(s_install).isDir(), QStringLiteral("the installation folder is gone"));
    return 0;
}
