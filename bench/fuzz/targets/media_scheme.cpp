// A request of the "haloscape" scheme as the page makes it: the address
// (first line) and the Range header (second line). A third line, when
// given, is a media size to check the Range handling against on its own.
// Checks that an address only ever names a file of the catalogue, that a
// suffix range starts inside the media, and that the bytes served from any
// position are the file's bytes after its two hidden ones.

#include "fuzzsupport.h"

#include "browser/mediafiledevice.h"
#include "browser/videoresourcehandler.h"
#include "config/settingconfig.h"
#include "update/datacenter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QUrl>

namespace {
QByteArray s_media; // what the longest media file of the fixture holds

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        FuzzSupport::fail(__FILE__, __LINE__, QStringLiteral("cannot write the fixture ") + path);
}

// A cache with a catalogue of a few media files: one of 1002 bytes, one
// with no media beyond the hidden bytes, one too short for them, one
// missing.
void makeFixture()
{
    FuzzSupport::resetSettings();
    SettingConfig *config = SettingConfig::instance();
    const QByteArray catalogue = R"({"retcode":0,"data":{"sweet_conf":{"min_version":"1","resources":[
        {"style":"tide","videos":[{"key":"calm","video":"http://h/calm.mp4"},
                                  {"key":"swell","video":"http://h/swell.webm"}]}]},
        "group_videos":{"min_version":"1","video_groups":[{"videos":[
        {"vid":"7","video":"http://h/g/seven.mp4"},{"vid":"8","video":"http://h/g/eight.mp4"}]}]}}})";
    DataCenter::instance()->onResInfoReply(QJsonDocument::fromJson(catalogue));
    for (int i = 0; i < 1002; ++i)
        s_media.append(char(i * 7 + i / 256));
    writeFile(config->veskFilePath(QStringLiteral("tide"), QStringLiteral("calm.mp4")), s_media);
    writeFile(config->veskFilePath(QStringLiteral("tide"), QStringLiteral("swell.webm")), s_media.left(2));
    writeFile(config->gameFilePath(QStringLiteral("seven.mp4")), s_media.left(1));
}

void checkReads(MediaFileDevice &device, const QByteArray &file, qint64 position)
{
    const qint64 size = device.size();
    const bool inside = position >= 0 && position <= size;
    FUZZ_CHECK(device.seek(position) == inside, QStringLiteral("seek to %1 of %2").arg(position).arg(size));
    if (!inside)
        return;
    const QByteArray got = device.read(4096);
    FUZZ_CHECK(got == file.mid(int(2 + position), 4096),
               QStringLiteral("wrong bytes served from %1 of %2").arg(position).arg(size));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Widgets);
    makeFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> lines = FuzzSupport::bytes(data, size).split('\n');
    const QUrl url(QString::fromUtf8(lines.value(0)));
    const QByteArray range = lines.value(1);

    if (lines.size() > 2) {
        bool ok = false;
        const qint64 mediaSize = lines.at(2).toLongLong(&ok);
        if (ok && mediaSize >= 0) {
            const VideoResourceHandler::RangeRequest request = VideoResourceHandler::parseRange(range, mediaSize);
            FUZZ_CHECK(request.suffixStart < 0 || (request.satisfiable && request.suffixStart < mediaSize),
                       QStringLiteral("suffix range starts at %1 of %2").arg(request.suffixStart).arg(mediaSize));
        }
    }

    const QString path = VideoResourceHandler::mediaPath(url);
    if (path.isEmpty())
        return 0;
    const QList<QString> known = DataCenter::instance()->videoPaths().values();
    FUZZ_CHECK(known.contains(path), QStringLiteral("the address names a file outside the catalogue: ") + path);

    MediaFileDevice device(path);
    if (!device.open(QIODevice::ReadOnly))
        return 0;
    QFile stored(path);
    FUZZ_CHECK(stored.open(QIODevice::ReadOnly), QStringLiteral("the device opened a file that cannot be read"));
    const QByteArray file = stored.readAll();
    FUZZ_CHECK(device.size() == QFileInfo(path).size() - 2, QStringLiteral("media size"));
    const VideoResourceHandler::RangeRequest request = VideoResourceHandler::parseRange(range, device.size());
    if (!request.satisfiable)
        return 0;
    // Where the handler leaves the device for the engine.
    checkReads(device, file, request.suffixStart > 0 ? request.suffixStart : 0);
    // The engine seeks on its own for a first-last range: anywhere.
    const QByteArray start = range.mid(range.indexOf('=') + 1).split('-').value(0).trimmed();
    bool ok = false;
    const qint64 first = start.toLongLong(&ok);
    if (ok)
        checkReads(device, file, first);
    return 0;
}
