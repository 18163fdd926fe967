/*
 * Builds files meant to be served as plain files: build reads an optional catalog.json from the
 * input folder, copies each video found there into files/ with HiddenBytes in front, and writes
 * api/getResource.json listing them with URL, MD5 and size, then api/getLatestRelease.json from
 * releaseReply. URLs come from urlFor over the base URL that the constructor trims, and every
 * output passes through storeVideo or writeJson, which record its relative path in m_written. A
 * failing step stores its message through fail and returns false; build stops there, leaving the
 * files written so far in place.
 */
#include "catalogbuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

namespace {
// What the program skips at the start of every stored media file.
const QByteArray HiddenBytes = QByteArrayLiteral("HS");
// Tried in this order for a picture next to a video with the same base name; the first one present
// becomes the cover.
const QStringList CoverSuffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("webp")};
constexpr qint64 PieceBytes = 1024 * 1024;

// Turns an object of language code to name into the lang_name array; codes are lowercased, so
// {"EN-US": "Sea"} gives [{"lang": "en-us", "name": "Sea"}], and a value that is no string gives
// an empty name.
QJsonArray langNames(const QJsonObject &names, const QString &fallback)
{
    QJsonArray result;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        result.append(
            QJsonObject{{QStringLiteral("lang"), it.key().toLower()}, {QStringLiteral("name"), it.value().toString()}});
    // Every interface language shows something: the file's own name at least.
    if (result.isEmpty()) {
        result.append(
            QJsonObject{{QStringLiteral("lang"), QStringLiteral("zh-cn")}, {QStringLiteral("name"), fallback}});
        result.append(
            QJsonObject{{QStringLiteral("lang"), QStringLiteral("en-us")}, {QStringLiteral("name"), fallback}});
    }
    return result;
}
} // namespace

// Trailing slashes are cut so urlFor joins with a single one: a base ending in "/haloscape//"
// becomes "/haloscape".
CatalogBuilder::CatalogBuilder(const Options &options)
    : m_options(options)
{
    while (m_options.baseUrl.endsWith(QLatin1Char('/')))
        m_options.baseUrl.chop(1);
}

bool CatalogBuilder::isVideo(const QString &fileName)
{
    static const QStringList suffixes = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("webm"),
                                         QStringLiteral("mkv"), QStringLiteral("mov")};
    // Compares the suffix after the last dot, ignoring case: "Clip.MP4" counts, "clip.mp4.part"
    // does not.
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

bool CatalogBuilder::hasSoundTrack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool matroska = suffix == QLatin1String("webm") || suffix == QLatin1String("mkv");
    // The track descriptions sit at the start (Matroska, MP4 made for the
    // web) or at the end (other MP4): both ends are read.
    QByteArray head = file.read(4 * PieceBytes);
    QByteArray tail;
    // The tail is read only past 8 MiB, so the 4 MiB head and the 4 MiB tail never overlap; files
    // up to 8 MiB are searched in the head only.
    if (file.size() > 8 * PieceBytes) {
        file.seek(file.size() - 4 * PieceBytes);
        tail = file.read(4 * PieceBytes);
    }
    for (const QByteArray &part : {head, tail}) {
        if (matroska) {
            // Matroska names codecs as plain text, so any of these audio codec IDs in either piece
            // counts as a sound track.
            for (const char *codec : {"A_OPUS", "A_VORBIS", "A_AAC", "A_MPEG", "A_FLAC", "A_PCM", "A_AC3", "A_EAC3"}) {
                if (part.contains(codec))
                    return true;
            }
            continue;
        }
        // "hdlr", then version/flags and pre-defined (8 bytes), then the type.
        for (int at = part.indexOf("hdlr"); at >= 0; at = part.indexOf("hdlr", at + 4)) {
            // With "hdlr" found at offset 100, the bytes at 112 to 115 must read "soun"; the
            // search then resumes four bytes on to reach later tracks.
            if (part.mid(at + 12, 4) == "soun")
                return true;
        }
    }
    return false;
}

QString CatalogBuilder::idFor(const QString &fileName)
{
    // completeBaseName drops only the last suffix, so "My Clip (2).mp4" becomes "my clip (2)";
    // each run of characters other than a-z and 0-9 becomes one dash, giving "my-clip-2-" before
    // the trim yields "my-clip-2".
    const QString base = QFileInfo(fileName).completeBaseName().toLower();
    QString id;
    for (QChar c : base) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            id += c;
        else if (!id.endsWith(QLatin1Char('-')))
            id += QLatin1Char('-');
    }
    while (id.endsWith(QLatin1Char('-')))
        id.chop(1);
    while (id.startsWith(QLatin1Char('-')))
        id.remove(0, 1);
    return id;
}

bool CatalogBuilder::fail(const QString &message)
{
    m_error = message;
    return false;
}

QString CatalogBuilder::urlFor(const QString &relativePath) const
{
    QStringList segments;
    // Each segment is percent-encoded on its own so the slashes stay separators: "files/My
    // Clip.mp4" becomes "files/My%20Clip.mp4" after the base URL.
    for (const QString &segment : relativePath.split(QLatin1Char('/')))
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return m_options.baseUrl + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

bool CatalogBuilder::writeJson(const QString &relativePath, const QJsonObject &object)
{
    const QString path = m_options.outputDir + QLatin1Char('/') + relativePath;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier file untouched.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 ||
        !file.commit())
        return fail(QStringLiteral("cannot write %1").arg(path));
    m_written.append(relativePath);
    return true;
}

bool CatalogBuilder::copyFile(const QString &source, const QString &relativeTarget, QString *md5, qint64 *size)
{
    // Going through storeVideo means the hidden prefix is added only when the target has a video
    // suffix; covers and packages with other suffixes are copied byte for byte.
    return storeVideo(source, relativeTarget, md5, size);
}

bool CatalogBuilder::storeVideo(const QString &source, const QString &relativeTarget, QString *md5, qint64 *size)
{
    const bool media = isVideo(relativeTarget);
    const QString target = m_options.outputDir + QLatin1Char('/') + relativeTarget;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source));
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(target));
    // The hash and the count take in every byte written, HiddenBytes included, so sign and size
    // describe the stored file: a 10-byte clip is reported as 10 plus HiddenBytes.size() bytes.
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 written = 0;
    const auto put = [&](const QByteArray &bytes) {
        hash.addData(bytes);
        written += bytes.size();
        return out.write(bytes) == bytes.size();
    };
    bool ok = !media || put(HiddenBytes);
    while (ok && !in.atEnd()) {
        const QByteArray piece = in.read(PieceBytes);
        // An empty read counts as a failure only when the device reports an error; otherwise
        // writing it changes nothing.
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(QStringLiteral("cannot read %1").arg(source));
        ok = put(piece);
    }
    // Without commit the QSaveFile discards its temporary file, so the target is replaced only
    // when every piece was written, and md5 and size are set only on success.
    if (!ok || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(target));
    *md5 = QString::fromLatin1(hash.result().toHex());
    *size = written;
    m_written.append(relativeTarget);
    return true;
}

QJsonObject CatalogBuilder::releaseReply(QString *packageFile)
{
    // Without both a version and a package there is no update to offer; this reply is not empty,
    // so build still writes it.
    if (m_options.releaseVersion.isEmpty() || m_options.releasePackage.isEmpty())
        return QJsonObject{{QStringLiteral("has_update"), false}};
    const QString name = QFileInfo(m_options.releasePackage).fileName();
    QString md5;
    qint64 size = 0;
    // An empty object tells build the copy failed, with the message already stored through fail.
    if (!copyFile(m_options.releasePackage, QStringLiteral("files/") + name, &md5, &size))
        return QJsonObject();
    *packageFile = name;
    // Served as a plain file, this reply goes to every version: the program
    // installs it only where it is newer than itself.
    QJsonObject reply{{QStringLiteral("has_update"), true},
                      {QStringLiteral("update_type"), m_options.releaseUpdateType},
                      {QStringLiteral("package_name"), QStringLiteral("Haloscape")},
                      {QStringLiteral("package_version"), m_options.releaseVersion},
                      {QStringLiteral("package_url"), urlFor(QStringLiteral("files/") + name)},
                      {QStringLiteral("package_md5"), md5}};
    // The place for what the release reply carries beyond these, a
    // signature of the package among them (--release-field NAME=VALUE).
    for (auto it = m_options.releaseFields.constBegin(); it != m_options.releaseFields.constEnd(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

bool CatalogBuilder::build()
{
    m_written.clear();
    const QUrl base(m_options.baseUrl);
    if (!base.isValid() || (base.scheme() != QLatin1String("https") && base.scheme() != QLatin1String("http")) ||
        base.host().isEmpty())
        return fail(QStringLiteral("--base-url must be an http(s) address, such as https://cdn.example.com/haloscape"));
    const QDir input(m_options.inputDir);
    if (!input.exists())
        return fail(QStringLiteral("no input folder %1").arg(m_options.inputDir));
    // Compared as absolute paths, so a relative and an absolute spelling of the same folder are
    // both caught.
    if (QFileInfo(m_options.outputDir).absoluteFilePath() == QFileInfo(m_options.inputDir).absoluteFilePath())
        return fail(QStringLiteral("the output folder must not be the input folder"));

    QJsonObject manifest;
    QFile manifestFile(input.filePath(QStringLiteral("catalog.json")));
    // catalog.json is optional: without it every video gets a derived id, detected sound and its
    // file name as its names, and min_version falls back to 1.0.0.
    if (manifestFile.exists()) {
        if (!manifestFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(manifestFile.fileName()));
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(manifestFile.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return fail(QStringLiteral("%1: %2").arg(manifestFile.fileName(), parseError.errorString()));
        manifest = document.object();
    }
    const QJsonObject described = manifest.value(QStringLiteral("videos")).toObject();

    QStringList videos;
    // Only files directly in the input folder are listed, sorted by name, which fixes the order of
    // the entries.
    for (const QString &name : input.entryList(QDir::Files, QDir::Name)) {
        if (isVideo(name))
            videos.append(name);
    }
    if (videos.isEmpty())
        return fail(QStringLiteral("no videos (mp4, m4v, webm, mkv, mov) in %1").arg(m_options.inputDir));

    QJsonArray entries;
    QStringList ids;
    for (const QString &name : qAsConst(videos)) {
        const QJsonObject about = described.value(name).toObject();
        QString id = about.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            id = idFor(name);
        // Explicit and derived ids share one list, so "a b.mp4" and "a-b.mkv" collide on "a-b" and
        // the build stops.
        if (id.isEmpty() || ids.contains(id))
            return fail(QStringLiteral("%1: give it an \"id\" of its own in catalog.json").arg(name));
        ids.append(id);

        QString md5;
        qint64 size = 0;
        const QString stored = QStringLiteral("files/") + name;
        if (!storeVideo(input.filePath(name), stored, &md5, &size))
            return false;
        const bool sound = about.contains(QStringLiteral("sound")) ? about.value(QStringLiteral("sound")).toBool()
                                                                   : hasSoundTrack(input.filePath(name));
        // vid and key both carry the id and size is written as a string; cover stays empty unless
        // a picture is found below.
        QJsonObject entry{
            {QStringLiteral("vid"), id},
            {QStringLiteral("key"), id},
            {QStringLiteral("type"), sound ? QStringLiteral("VideoTypeVoiced") : QStringLiteral("VideoTypeSilent")},
            {QStringLiteral("lang_name"),
             langNames(about.value(QStringLiteral("names")).toObject(), QFileInfo(name).completeBaseName())},
            {QStringLiteral("video"), urlFor(stored)},
            {QStringLiteral("sign"), md5},
            {QStringLiteral("size"), QString::number(size)},
            {QStringLiteral("cover"), QString()}};
        for (const QString &suffix : CoverSuffixes) {
            const QString cover = QFileInfo(name).completeBaseName() + QLatin1Char('.') + suffix;
            if (!input.exists(cover))
                continue;
            QString coverMd5;
            qint64 coverSize = 0;
            if (!copyFile(input.filePath(cover), QStringLiteral("files/") + cover, &coverMd5, &coverSize))
                return false;
            entry.insert(QStringLiteral("cover"), urlFor(QStringLiteral("files/") + cover));
            break;
        }
        entries.append(entry);
    }

    const QString version = manifest.value(QStringLiteral("min_version")).toString(QStringLiteral("1.0.0"));
    QJsonObject groupNames = manifest.value(QStringLiteral("group")).toObject();
    // A fixed reply skeleton with empty lists around one group holding every entry; the group's
    // names come from the manifest's "group" object or fall back to "Haloscape".
    const QJsonObject catalogue{
        {QStringLiteral("retcode"), 0},
        {QStringLiteral("data"),
         QJsonObject{
             {QStringLiteral("sweet_conf"),
              QJsonObject{{QStringLiteral("min_version"), version},
                          {QStringLiteral("triple_list"), QJsonArray()},
                          {QStringLiteral("web_script"), QJsonObject{{QStringLiteral("url"), QString()},
                                                                     {QStringLiteral("sign"), QString()},
                                                                     {QStringLiteral("index_sign"), QString()}}},
                          {QStringLiteral("resources"), QJsonArray()}}},
             {QStringLiteral("group_videos"),
              QJsonObject{{QStringLiteral("min_version"), version},
                          {QStringLiteral("video_groups"),
                           QJsonArray{QJsonObject{
                               {QStringLiteral("lang_name"), langNames(groupNames, QStringLiteral("Haloscape"))},
                               {QStringLiteral("videos"), entries}}}}}},
             {QStringLiteral("web_conf"), QJsonObject{{QStringLiteral("conf_list"), QJsonArray()}}}}}};
    // The catalogue is written before the release reply is built, so a failing release step leaves
    // getResource.json already in place.
    if (!writeJson(QStringLiteral("api/getResource.json"), catalogue))
        return false;

    QString packageFile;
    const QJsonObject release = releaseReply(&packageFile);
    if (release.isEmpty())
        return false;
    return writeJson(QStringLiteral("api/getLatestRelease.json"), release);
}
