// The resource service's catalogue reply, as the service client hands it on
// (any body that parses as JSON): adopted as the first catalogue of a new
// cache, written to model.dd and read back, its video paths mapped, the
// player's state file written from it; a second reply (after a NUL byte)
// goes through the resource updater's comparison with the adopted one.
// Checks that every mapped file lies in its folder of the cache, that
// model.dd holds what was adopted and that the state file carries the
// catalogue's triple_list.

#include "fuzzsupport.h"

#include "config/settingconfig.h"
#include "update/datacenter.h"
#include "update/updateresources.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray tripleListOf(const QJsonDocument &document)
{
    return document.object()
        .value(QLatin1String("data"))
        .toObject()
        .value(QLatin1String("sweet_conf"))
        .toObject()
        .value(QLatin1String("triple_list"))
        .toArray();
}

void checkVideoPaths(DataCenter *center)
{
    const QString cache = QDir::cleanPath(SettingConfig::instance()->getCacheDir());
    const QMap<QString, QString> paths = center->videoPaths();
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        const QString path = it.value();
        FUZZ_CHECK(QDir::cleanPath(path) == path, QStringLiteral("video path is not clean: ") + path);
        const QString folder = QFileInfo(path).path();
        const bool inVesk = QFileInfo(folder).path() == cache + QStringLiteral("/vesk");
        const bool inGame = folder == cache + QStringLiteral("/game");
        FUZZ_CHECK(inVesk || inGame, QStringLiteral("video path outside its cache folder: ") + path);
        FUZZ_CHECK(it.key().startsWith(inVesk ? QLatin1String("0_") : QLatin1String("1_")),
                   QStringLiteral("video key of the other kind: ") + it.key() + QStringLiteral(" -> ") + path);
    }
}

void checkModelFile(DataCenter *center)
{
    QFile model(center->modelFilePath());
    FUZZ_CHECK(model.open(QIODevice::ReadOnly), QStringLiteral("model.dd not written"));
    FUZZ_CHECK(model.readAll() == DataCenter::serialize(center->currentData()),
               QStringLiteral("model.dd does not hold the catalogue in use"));
}

void checkStateFile(const QString &path, const QJsonDocument &catalogue)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), QStringLiteral("state file not written: ") + path);
    const QJsonDocument state = QJsonDocument::fromJson(file.readAll());
    FUZZ_CHECK(state.isObject(), QStringLiteral("state file is no JSON object"));
    FUZZ_CHECK(state.object().value(QLatin1String("triple_list")).toArray() == tripleListOf(catalogue),
               QStringLiteral("state file does not carry the catalogue's triple_list"));
}

// A player package would be downloaded from wherever the catalogue says;
// its checks before the download are plain string tests, and what is done
// with a package is the archive target's.
QJsonDocument withoutPlayerPackage(const QJsonDocument &document)
{
    QJsonObject root = document.object();
    QJsonObject data = root.value(QLatin1String("data")).toObject();
    QJsonObject sweetConf = data.value(QLatin1String("sweet_conf")).toObject();
    if (!sweetConf.contains(QLatin1String("web_script")))
        return document;
    sweetConf.remove(QLatin1String("web_script"));
    data.insert(QLatin1String("sweet_conf"), sweetConf);
    root.insert(QLatin1String("data"), data);
    return QJsonDocument(root);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Widgets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::resetSettings();
    DataCenter::resetForTests();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const int split = input.indexOf('\0');
    const QByteArray first = split < 0 ? input : input.left(split);
    const QByteArray second = split < 0 ? QByteArray() : input.mid(split + 1);

    DataCenter *center = DataCenter::instance();
    UpdateResources updater;
    center->loadLocalData();

    QJsonParseError error{};
    const QJsonDocument adopted = QJsonDocument::fromJson(first, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    center->onResInfoReply(adopted);
    FUZZ_CHECK(center->currentData() == adopted,
               QStringLiteral("the adopted catalogue changed on its way through model.dd"));
    FUZZ_CHECK(center->isLocalDataValid() == (adopted.object().value(QLatin1String("retcode")).toInt() == 0),
               QStringLiteral("validity does not follow retcode"));
    checkModelFile(center);
    checkVideoPaths(center);
    checkStateFile(SettingConfig::instance()->stateConfigPath(), adopted);

    if (split < 0 || !center->isLocalDataValid())
        return 0;
    const QJsonDocument online = QJsonDocument::fromJson(second, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    center->onResInfoReply(withoutPlayerPackage(online));
    checkModelFile(center);
    checkVideoPaths(center);
    checkStateFile(SettingConfig::instance()->stateConfigPath(QStringLiteral("_new")), online);
    FUZZ_CHECK(!updater.isRunning(), QStringLiteral("downloads queued for a cache without wallpapers"));
    return 0;
}
