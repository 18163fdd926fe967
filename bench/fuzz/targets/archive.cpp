// A downloaded package unpacked by the extraction worker: the first byte
// of the input picks the name's suffix (zip, 7z or rar, which decides the
// format), the rest is the archive. It is unpacked into a folder of a
// sandbox that also holds a file of its own outside that folder. Checks
// that nothing lands or changes outside the output folder (every call that
// would is stopped and reported), that no link in it leads out, and that a run ends either in success or in errors,
// never both.

#include "fuzzsupport.h"

#include "uncompress/uncompressmanager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
const char *const Suffixes[] = {"zip", "7z", "rar"};
const QByteArray SentinelText = "outside the output folder\n";

QString s_sandbox;
QString s_output;
QString s_sentinel;
QString s_archiveDir;

// Everything in the sandbox outside the output folder, links not followed.
QStringList sandboxOutsideOutput()
{
    QStringList found;
    QDirIterator it(s_sandbox, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != s_output && !path.startsWith(s_output + QLatin1Char('/')))
            found.append(path);
    }
    found.sort();
    return found;
}

// Where a link's target is, by its text, from the link's folder; links on
// the way are followed as the system would.
bool leadsOutside(const QFileInfo &link)
{
    const QString target = link.symLinkTarget();
    const QString canonical = QFileInfo(target).canonicalFilePath();
    const QString resolved = canonical.isEmpty() ? QDir::cleanPath(target) : canonical;
    const QString root = QFileInfo(s_output).canonicalFilePath();
    return resolved != root && !resolved.startsWith(root + QLatin1Char('/'));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    s_sandbox = FuzzSupport::freshDir(QStringLiteral("sandbox"));
    s_output = s_sandbox + QStringLiteral("/out");
    s_sentinel = s_sandbox + QStringLiteral("/outside/sentinel");
    QDir().mkpath(QFileInfo(s_sentinel).path());
    QFile sentinel(s_sentinel);
    if (!sentinel.open(QIODevice::WriteOnly) || sentinel.write(SentinelText) != SentinelText.size())
        FuzzSupport::fail(__FILE__, __LINE__, QStringLiteral("cannot write the sentinel"));
    s_archiveDir = FuzzSupport::freshDir(QStringLiteral("archive"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString archivePath =
        s_archiveDir + QStringLiteral("/package.") + QLatin1String(Suffixes[data[0] % std::size(Suffixes)]);
    {
        QFile archive(archivePath);
        if (!archive.open(QIODevice::WriteOnly) ||
            archive.write(FuzzSupport::bytes(data + 1, size - 1)) != qint64(size - 1))
            FuzzSupport::fail(__FILE__, __LINE__, QStringLiteral("cannot write the archive"));
    }
    FuzzSupport::removeTree(s_output);
    const QStringList before = sandboxOutsideOutput();

    UncompressManager *extractor = UncompressManager::instance();
    int finished = 0;
    int errors = 0;
    const auto onFinished = QObject::connect(extractor, &UncompressManager::unzipFinished, [&finished] { ++finished; });
    const auto onError = QObject::connect(extractor, &UncompressManager::unzipError,
                                          [&errors](UncompressManager::ErrorCode, const QString &) { ++errors; });
    extractor->setPaths(archivePath, s_output);
    // The output folder is made by the run itself.
    QDir().mkpath(s_output);
    FuzzSupport::guardWrites(s_output);
    extractor->start();
    extractor->wait();
    FuzzSupport::stopGuardingWrites();
    QObject::disconnect(onFinished);
    QObject::disconnect(onError);

    FUZZ_CHECK(finished + (errors > 0 ? 1 : 0) == 1,
               QStringLiteral("finished %1 time(s) with %2 error(s)").arg(finished).arg(errors));
    FUZZ_CHECK(sandboxOutsideOutput() == before,
               QStringLiteral("the extraction changed the sandbox outside its folder"));
    QFile sentinel(s_sentinel);
    FUZZ_CHECK(sentinel.open(QIODevice::ReadOnly) && sentinel.readAll() == SentinelText,
               QStringLiteral("the file outside the output folder changed"));

    QDirIterator it(s_output, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo item = it.fileInfo();
        if (item.isSymLink())
            FUZZ_CHECK(!leadsOutside(item),
                       QStringLiteral("a link leads out: %1 -> %2").arg(item.filePath(), item.symLinkTarget()));
    }
    return 0;
}
