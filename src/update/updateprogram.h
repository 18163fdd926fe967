#pragma once

#include "ui/dlgprogress.h"

#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class TaskModel;

// Turns the latest-release reply into the program's self-update: asks the
// user (or insists, for a mandatory update), downloads the package with a
// progress dialog and, once it is complete and verified, asks the main
// window to start the updater. Tells the main window whether the update
// check goes on to the resources.
class UpdateProgram final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateProgram)
public:
    static constexpr int MandatoryUpdate = 2;

    explicit UpdateProgram(QObject *parent = nullptr);
    ~UpdateProgram() override;

    // Stores the release fields when the reply offers an update.
    bool parseReleaseInfo(const QJsonDocument &reply);

    int updateType() const { return m_updateType; }
    QString packageVersion() const { return m_packageVersion; }
    QUrl packageUrl() const { return m_packageUrl; }
    QString packageMd5() const { return m_packageMd5; }
    // "package_signature": the Ed25519 signature (base64) of the package.
    QString packageSignature() const { return m_packageSignature; }
    int groupId() const { return m_groupId; }
    DlgProgress &progressDialog() { return m_progress; }

    // The folder the update replaces: the running program's.
    static QString installationDir();
    // Whether this user can install an update there. Replaceable in tests,
    // which run as a user who can write anywhere.
    using WritableProbe = std::function<bool(const QString &dir)>;
    static void setWritableProbe(WritableProbe probe);

    // What the updater wrote about an update it did not install (it starts
    // the old program again): the user is told why and an error record is
    // sent. The note is removed once read. Returns whether there was one.
    static QString updaterNotePath();
    bool reportUpdaterNote();

signals:
    void quitApp();
    void doUnzip(QString strPkgName);
    void programVerUpdateSelReply(bool bUpdate);

public slots:
    void onCheckProgramUpdate(QJsonDocument obj);
    void onDownloadProgressUpdate(qlonglong nFinish, qlonglong nTotal, int nGroupId);
    void onDownloadFinish(int nGroupId);
    void onDownloadError(int error, QString msg, int nGroupId, TaskModel *taskModel);
    void onCancelDownload();

private:
    void promptUpdate();
    void startDownload();
    // The package is refused: the user is told why, an error record is sent.
    void refusePackage(const QString &userText, const QString &logText);
    // Says, once per version, why an offered update cannot be installed.
    void tellOnce(const QString &tipKey, const QString &text);

    int m_updateType = 1;
    QString m_packageName;
    QString m_packageVersion;
    QUrl m_packageUrl;
    QString m_packageMd5;
    QString m_packageSignature;
    DlgProgress m_progress;
    int m_groupId = -1;
};
