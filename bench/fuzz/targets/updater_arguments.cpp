// The updater's one argument, the JSON object the program writes when a
// package is ready (any process of the user can start the updater with any
// text). Checks that an accepted argument names absolute paths, a process
// and an MD5, and that what the updater derives from it (installation,
// program, log file) stays what it names.

#include "fuzzsupport.h"

#include "updaterarguments.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString json = QString::fromUtf8(FuzzSupport::bytes(data, size));
    QString error;
    UpdaterArguments partial;
    const std::optional<UpdaterArguments> parsed = UpdaterArguments::parse(json, &error, &partial);
    FUZZ_CHECK(partial.waitMs >= 0, QStringLiteral("negative wait"));
    if (!parsed) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    const UpdaterArguments &arguments = *parsed;
    FUZZ_CHECK(QDir::isAbsolutePath(arguments.packagePath) && QDir::isAbsolutePath(arguments.executablePath),
               QStringLiteral("relative path accepted"));
    FUZZ_CHECK(arguments.pid > 0, QStringLiteral("no process"));
    static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    FUZZ_CHECK(md5.match(arguments.packageMd5).hasMatch(), QStringLiteral("no MD5"));
    const QString joined = QDir::cleanPath(arguments.installDir() + QLatin1Char('/') + arguments.programName());
    const QString executable = QDir::cleanPath(QFileInfo(arguments.executablePath).absoluteFilePath());
    FUZZ_CHECK(!arguments.programName().isEmpty() && joined == executable,
               QStringLiteral("installation and program do not make the executable: %1 + %2 = %3, not %4")
                   .arg(arguments.installDir(), arguments.programName(), joined, executable));
    FUZZ_CHECK(QFileInfo(arguments.logFilePath()).fileName() == QLatin1String("update.log"),
               QStringLiteral("log file ") + arguments.logFilePath());
    return 0;
}
