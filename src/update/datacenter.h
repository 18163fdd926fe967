#pragma once

#include <QJsonDocument>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

// The process-wide holder of the local wallpaper catalogue. It keeps the
// catalogue in <cache>/model.dd, knows where the local file of every video
// would be (the media scheme serves only those files), relays the service's
// replies to the updaters and adopts a catalogue once the updater is done.
class DataCenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataCenter)
public:
    static DataCenter *instance();
    // Drops the instance so the next instance() starts empty (tests only).
    static void resetForTests();

    static constexpr const char *ModelFileName = "model.dd";

    // Reads model.dd (or the catalogue file given) and adopts it; emits
    // resInfoRefresh when the file opened.
    void loadLocalData(const QString &modelFile = QString());
    // Writes the current catalogue to model.dd, replacing the file whole.
    void saveLocalData();

    // Where the local file of a video would be; empty when the catalogue has
    // no such video. Safe to call from any thread.
    QString gameVideoPath(const QString &vid);
    QString veskVideoPath(const QString &style, const QString &key);

    // Whether the local catalogue lists the wallpaper (or game video) and
    // every file of it is in the cache: it plays without the service.
    bool hasLocalFiles(bool game, const QString &id);

    QJsonDocument currentData() const { return curJsonData; }
    bool isLocalDataValid() const { return localDataValid; }
    QMap<QString, QString> videoPaths();
    QString modelFilePath() const;

    // model.dd's content for a document: a QDataStream'd byte array of its
    // compact JSON.
    static QByteArray serialize(const QJsonDocument &document);

signals:
    void resInfoUpdate(QJsonDocument curJsonData, QJsonDocument onlineJsonData);
    void resInfoRefresh(QJsonDocument curJsonData);
    void htmlPageRefresh();
    void programInfoUpdate(QJsonDocument curJsonData);
    // The first online catalogue became the local one (nothing to compare with).
    void resInfoAdopted();

public slots:
    void onProgramUpdateInfoReply(QJsonDocument jsonDoc);
    void onResInfoReply(QJsonDocument jsonDoc);
    void onResDataUpdateFinish(QJsonDocument jsonDoc, bool bNeedReloadHtml);

private:
    DataCenter() = default;
    static void destroyInstance();

    void rebuildVideoPathMap(const QJsonDocument &document);

    QJsonDocument curJsonData;
    QMap<QString, QString> videoPathMap;
    QMutex mutex;
    bool localDataValid = false;
};
