#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// Builds a content service root of plain files from a folder of videos:
//
//   <root>/api/getResource.json       the catalogue reply
//   <root>/api/getLatestRelease.json  the release reply
//   <root>/files/<video>              each video as the program stores it
//                                     (two leading bytes before the media)
//   <root>/files/<cover>              the covers
//
// Every video becomes a game video of one group, with its MD5 and size as
// the program checks them after the download. Names come from an optional
// manifest, catalog.json, in the input folder:
//
//   { "min_version": "1.0.0",
//     "group": { "zh-cn": "我的合集", "en-us": "My collection" },
//     "videos": { "ocean.mp4": { "id": "ocean", "sound": false,
//                                "names": { "zh-cn": "海洋", "en-us": "Ocean" } } } }
//
// A cover is the picture beside a video with the same base name (.jpg, .jpeg,
// .png or .webp); without one the program shows its placeholder.
class CatalogBuilder final
{
public:
    struct Options
    {
        QString inputDir;
        QString outputDir;
        // Where <root> will be reachable, e.g. https://cdn.example.com/haloscape
        QString baseUrl;
        // A program release to offer: its version and package file (copied
        // into files/). Without them the release reply offers nothing.
        QString releaseVersion;
        QString releasePackage;
        // 2 makes the update mandatory.
        int releaseUpdateType = 1;
        // Further members of the release reply, such as a signature of the
        // package, added as they are.
        QMap<QString, QString> releaseFields;
    };

    explicit CatalogBuilder(const Options &options);

    // Writes the root; false with a message in error() when it could not.
    bool build();
    QString error() const { return m_error; }
    // What build() wrote, relative to the root, for the tool's summary.
    QStringList written() const { return m_written; }

    // The video files the tool takes, by suffix.
    static bool isVideo(const QString &fileName);
    // Whether a stored video has a sound track, from its container: an MP4 or
    // QuickTime "soun" handler, a Matroska or WebM audio codec.
    static bool hasSoundTrack(const QString &path);
    // An id made of the file's base name: lower-case letters, digits, "-".
    static QString idFor(const QString &fileName);

private:
    bool fail(const QString &message);
    bool writeJson(const QString &relativePath, const QJsonObject &object);
    // Copies a video with the two leading bytes; its MD5 and size after.
    bool storeVideo(const QString &source, const QString &relativeTarget, QString *md5, qint64 *size);
    bool copyFile(const QString &source, const QString &relativeTarget, QString *md5, qint64 *size);
    QString urlFor(const QString &relativePath) const;
    QJsonObject releaseReply(QString *packageFile);

    Options m_options;
    QString m_error;
    QStringList m_written;
};
