// model.dd as found in the cache at start-up: whatever bytes it holds are
// read as the stored catalogue. Checks that reading never maps a file
// outside its cache folder, that only a readable JSON document counts as a
// valid catalogue, and that what was read is written back unchanged.

#include "fuzzsupport.h"

#include "config/settingconfig.h"
#include "update/datacenter.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Widgets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::resetSettings();
    DataCenter::resetForTests();
    const QString cache = SettingConfig::instance()->getCacheDir();
    QDir().mkpath(cache);
    DataCenter *center = DataCenter::instance();
    {
        QFile model(center->modelFilePath());
        FUZZ_CHECK(model.open(QIODevice::WriteOnly), QStringLiteral("cannot write model.dd"));
        model.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    center->loadLocalData();

    // What the file holds by its own format: a length-prefixed byte array.
    QByteArray stored;
    QDataStream stream(FuzzSupport::bytes(data, size));
    stream >> stored;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored, &error);
    const bool readable = stream.status() == QDataStream::Ok && error.error == QJsonParseError::NoError;
    if (!readable)
        FUZZ_CHECK(!center->isLocalDataValid() && center->currentData().isNull(),
                   QStringLiteral("an unreadable model.dd counts as a catalogue"));
    if (center->isLocalDataValid())
        FUZZ_CHECK(center->currentData() == document, QStringLiteral("the catalogue read is not the one stored"));

    const QString cleanCache = QDir::cleanPath(cache);
    const QMap<QString, QString> paths = center->videoPaths();
    for (const QString &path : paths) {
        const QString folder = QFileInfo(QDir::cleanPath(path)).path();
        FUZZ_CHECK(QDir::cleanPath(path) == path && (folder == cleanCache + QStringLiteral("/game") ||
                                                     QFileInfo(folder).path() == cleanCache + QStringLiteral("/vesk")),
                   QStringLiteral("video path outside its cache folder: ") + path);
    }

    // Saved again, the catalogue reads back as it was.
    const QJsonDocument before = center->currentData();
    center->saveLocalData();
    center->loadLocalData();
    FUZZ_CHECK(center->currentData() == before, QStringLiteral("model.dd written back reads differently"));
    return 0;
}
