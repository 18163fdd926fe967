#pragma once

#include "download/errordefine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class TaskModel;
class VerifiedPackage;
class UpdateTask;

// Brings the downloaded wallpapers up to a new catalogue: when the own
// content or the game videos moved to a newer version, the changed files of
// the wallpapers the user has completely downloaded are fetched again; the
// player's list data and the feedback address are copied out on every
// check; a new player package is downloaded, verified and swapped in. Once
// everything has ended well, the new catalogue is handed back for adoption.
class UpdateResources final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateResources)
public:
    using ErrorCode = ErrorDefine::ErrorCode;

    explicit UpdateResources(QObject *parent = nullptr);
    ~UpdateResources() override;

    // 1 when first is older than second, -1 when newer, 0 when equal or one
    // is a prefix of the other, -2 when a part is not a number.
    static int compareVersion(const QString &first, const QString &second);

    // Whether every file the catalogue promises for completed downloads is on
    // disk and nothing of it is still downloading.
    static bool checkFilesComplete(const QJsonDocument &doc);

    bool isRunning() const { return !taskMap.isEmpty() || isPlayerPending(); }
    const QMap<int, UpdateTask *> &tasks() const { return taskMap; }

signals:
    void resDataUpdateFinish(QJsonDocument newData, bool bNeedReload);
    void canInitWallpaper();
    // A new player is in place but the catalogue was not adopted: the pages
    // reload all the same.
    void playerRefresh();
    // A player package was refused for its signature; strText says why, for
    // the user. Sent once per package.
    void playerPackageRefused(QString strText);

public slots:
    void onCheckResUpdate(QJsonDocument localJsonDoc, QJsonDocument onLineJsonDoc);
    void onTaskFinish(int taskId);
    void onTaskError(int taskId);
    void onDownloadFinish(int nGroupId);
    void onDownloadError(int error, QString msg, int nGroupId, TaskModel *taskModel);
    void onUnzipFinish();
    void onUnzipError(ErrorCode error, QString msg);

private:
    void checkVeskUpdate(const QJsonDocument &local, const QJsonDocument &online);
    void checkGameUpdate(const QJsonDocument &local, const QJsonDocument &online);
    void applyWebConf(const QJsonDocument &online);
    void writeStateConfig(const QJsonObject &onlineSweetConf);

    // The player package ("web_script"): queued when the installed player is
    // not the one the catalogue describes.
    bool isPlayerPending() const { return playerGroupId != -1 || !playerPackage.isEmpty(); }
    void checkPlayerUpdate(const QJsonDocument &online);
    void startPlayerInstall();
    void onUnzipThreadFinished();
    void onCatalogueAdopted();
    bool swapInPlayer(const QString &extractedDist);
    void endPlayerInstall(bool installed);
    // Tells the user (once per package) and the log service why a player
    // package is not installed.
    void refusePlayerPackage(const QString &packageSign, const QString &why);
    static bool swapStateConfig();

    // Adopts the catalogue once no task and no player package is left.
    void finishCheck();

    QJsonDocument newData;
    QMap<int, UpdateTask *> taskMap;
    // The player package's download group and its file; -1 and empty while
    // no package is on its way.
    int playerGroupId = -1;
    QString playerPackage;
    bool dataChanged = false;

    // The check in progress: whether download tasks ran and how the last one
    // ended, and what became of the player package.
    bool tasksRan = false;
    bool lastTaskFinished = false;
    bool playerInstalled = false;
    QString playerSign;
    QString playerIndexSign;
    QString playerSignature;
    // The checked private copy that is being unpacked.
    std::unique_ptr<VerifiedPackage> playerCopy;
    bool extracting = false;
    bool unzipSucceeded = false;
    bool unzipFailed = false;
};
