// haloscape-catalog's input folder: its manifest (catalog.json) and, after a
// NUL byte, the bytes of the two videos beside it (an MP4 and a WebM, whose
// sound tracks are looked for unless the manifest says). Checks that the
// tool writes nowhere but its output folder, that it either says why it
// stopped or writes both replies, and that the program, adopting the
// catalogue written, offers every video under its id.

#include "fuzzsupport.h"

#include "catalogbuilder.h"
#include "config/settingconfig.h"
#include "update/datacenter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The two video names written beside the manifest. Both get the same media bytes, and their count
// is what the catalogue must list later.
const QStringList Videos = {QStringLiteral("ocean.mp4"), QStringLiteral("night sky.webm")};

// A failed open or a short write ends the run through FUZZ_CHECK rather than letting the builder
// see a partial input folder.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
               QStringLiteral("cannot write ") + path);
}

// A missing file and a parse error both end the run, so this is only called once build() has
// reported success.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), QStringLiteral("not written: ") + path);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject(),
               QStringLiteral("no JSON object: ") + path);
    return document.object();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Widgets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Both stores are emptied for each input, so a catalogue adopted for an earlier input cannot
    // satisfy the checks below.
    FuzzSupport::resetSettings();
    DataCenter::resetForTests();
    const QByteArray input = FuzzSupport::bytes(data, size);
    // The input is split at its first NUL: "{}\0abc" gives the manifest "{}" and media "abc".
    // Without a NUL the whole input is the manifest, and a fixed 12-byte default is used as media.
    const int split = input.indexOf('\0');
    const QByteArray manifest = split < 0 ? input : input.left(split);
    const QByteArray media = split < 0 ? QByteArray("\0\0\0\x18"
                                                    "ftypisom",
                                                    12)
                                       : input.mid(split + 1);

    // freshDir empties both folders, so files left from the previous input are gone.
    const QString inputDir = FuzzSupport::freshDir(QStringLiteral("videos"));
    const QString outputDir = FuzzSupport::freshDir(QStringLiteral("root"));
    writeFile(inputDir + QStringLiteral("/catalog.json"), manifest);
    for (const QString &video : Videos)
        writeFile(inputDir + QLatin1Char('/') + video, media);

    CatalogBuilder::Options options;
    options.inputDir = inputDir;
    options.outputDir = outputDir;
    options.baseUrl = QStringLiteral("https://cdn.example.com/haloscape/");
    CatalogBuilder builder(options);
    // The guard spans only build(), so the input files written above are allowed, and any write by
    // the builder outside outputDir ends the run.
    FuzzSupport::guardWrites(outputDir);
    const bool built = builder.build();
    FuzzSupport::stopGuardingWrites();
    // A refused input only needs a non-empty reason; no output file is examined.
    if (!built) {
        FUZZ_CHECK(!builder.error().isEmpty(), QStringLiteral("stopped without saying why"));
        return 0;
    }
    const QJsonObject release = readObject(outputDir + QStringLiteral("/api/getLatestRelease.json"));
    FUZZ_CHECK(release.value(QLatin1String("has_update")) == QJsonValue(false),
               QStringLiteral("a release offered without a package"));

    const QJsonObject catalogue = readObject(outputDir + QStringLiteral("/api/getResource.json"));
    DataCenter *center = DataCenter::instance();
    // Local data is loaded first, then the written catalogue is passed to onResInfoReply as its
    // reply document.
    center->loadLocalData();
    center->onResInfoReply(QJsonDocument(catalogue));
    FUZZ_CHECK(center->isLocalDataValid(), QStringLiteral("the program refuses the catalogue written"));
    // Missing keys give empty Qt JSON values all along the chain, so a malformed catalogue yields
    // an empty array here and fails the count check instead of crashing.
    const QJsonArray entries = catalogue.value(QLatin1String("data"))
                                   .toObject()
                                   .value(QLatin1String("group_videos"))
                                   .toObject()
                                   .value(QLatin1String("video_groups"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QLatin1String("videos"))
                                   .toArray();
    FUZZ_CHECK(entries.size() == Videos.size(), QStringLiteral("%1 videos in the catalogue").arg(entries.size()));
    const QString gameFolder = SettingConfig::instance()->gamePath();
    // Each vid must resolve to a path directly in the game folder, and a file of the same name
    // must exist under outputDir/files.
    for (const QJsonValue &entry : entries) {
        const QString id = entry.toObject().value(QLatin1String("vid")).toString();
        const QString path = center->gameVideoPath(id);
        FUZZ_CHECK(!path.isEmpty(), QStringLiteral("the program does not offer the video of id ") + id);
        FUZZ_CHECK(QFileInfo(path).path() == gameFolder, QStringLiteral("a video outside the cache: ") + path);
        FUZZ_CHECK(QFile::exists(outputDir + QStringLiteral("/files/") + QFileInfo(path).fileName()),
                   QStringLiteral("the catalogue names a file not written: ") + path);
    }
    return 0;
}
