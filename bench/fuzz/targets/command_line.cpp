// The program's command line: NUL-separated arguments after the program
// name, as a desktop entry, a script or the user may give them. Checks that
// every request read was asked for by an argument of its own name, that
// each request's single-instance message reads back as that request, and
// that what --add hands the running instance means the same file or address
// there as in the caller's folder (the instance runs in another one).

#include "fuzzsupport.h"

#include "app/commandline.h"
#include "mine/mineimporter.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>

namespace {
QString s_startDir;
QString s_callerDir;
QString s_instanceDir;

struct Classified
{
    MineImporter::Error error = MineImporter::Error::None;
    MineWallpaper::Kind kind = MineWallpaper::Kind::Video;
    QString normalized;
};

Classified classifyIn(const QString &folder, const QString &target)
{
    QDir::setCurrent(folder);
    Classified result;
    result.error = MineImporter::classify(target, &result.kind, &result.normalized);
    return result;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    // The caller's folder holds a video and a page folder; the instance's is
    // empty.
    s_startDir = QDir::currentPath();
    s_callerDir = FuzzSupport::freshDir(QStringLiteral("caller"));
    s_instanceDir = FuzzSupport::freshDir(QStringLiteral("instance"));
    QFile video(s_callerDir + QStringLiteral("/clip.mp4"));
    video.open(QIODevice::WriteOnly);
    video.write(QByteArray("\0\0\0\x18"
                           "ftypisom\0\0\0\0isomiso2",
                           24));
    video.close();
    QDir(s_callerDir).mkpath(QStringLiteral("page"));
    QFile page(s_callerDir + QStringLiteral("/page/index.html"));
    page.open(QIODevice::WriteOnly);
    page.write("<!doctype html><title>page</title>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments{QStringLiteral("haloscape")};
    for (const QByteArray &argument : FuzzSupport::bytes(data, size).split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    const CommandLine commandLine(arguments);

    const QString all = arguments.join(QLatin1Char(' '));
    for (CommandLine::Request request : commandLine.requests()) {
        const QString message = CommandLine::message(request);
        const QString name = message.mid(message.indexOf(QLatin1Char(':')) + 1);
        FUZZ_CHECK(all.contains(name), QStringLiteral("request %1 read from: %2").arg(name, all));
        CommandLine::Request back;
        FUZZ_CHECK(CommandLine::requestFromMessage(message, back) && back == request,
                   QStringLiteral("the message of %1 does not read back").arg(name));
    }
    for (const QString &addition : commandLine.additions()) {
        QDir::setCurrent(s_callerDir);
        const QString message = CommandLine::addMessage(addition);
        CommandLine::Request request;
        FUZZ_CHECK(!CommandLine::requestFromMessage(message, request),
                   QStringLiteral("an addition read as a request: ") + message);
        QString target;
        CommandLine::additionFromMessage(message, &target);
        // The caller judges the target in its folder before it asks; the
        // instance judges it again in its own.
        const Classified byCaller = classifyIn(s_callerDir, target);
        const Classified byInstance = classifyIn(s_instanceDir, target);
        FUZZ_CHECK(byCaller.error == byInstance.error && byCaller.normalized == byInstance.normalized,
                   QStringLiteral("--add %1 means %2 (error %3) to the caller, %4 (error %5) to the instance")
                       .arg(addition, byCaller.normalized)
                       .arg(int(byCaller.error))
                       .arg(byInstance.normalized)
                       .arg(int(byInstance.error)));
        if (byCaller.error == MineImporter::Error::None && byCaller.kind == MineWallpaper::Kind::Address) {
            const QUrl url(byCaller.normalized);
            FUZZ_CHECK(MineImporter::isAllowedAddress(url), QStringLiteral("address taken: ") + byCaller.normalized);
        }
    }
    // libFuzzer names its inputs and findings relative to where it started.
    QDir::setCurrent(s_startDir);
    if (commandLine.helpRequested() || commandLine.versionRequested())
        FUZZ_CHECK(all.contains(QLatin1Char('h')) || all.contains(QLatin1Char('v')),
                   QStringLiteral("help or version read from: ") + all);
    return 0;
}
