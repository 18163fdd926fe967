#pragma once

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class TestEnv;

// The settings and migration dialogs on one screen: the change list, the
// folder choice with its checks, and the migration with the real worker.
class SettingDialogsTest final : public QObject
{
    Q_OBJECT
public:
    SettingDialogsTest();
    ~SettingDialogsTest() override;

private slots:
    void init();
    void cleanup();

    void changeList_data();
    void changeList();
    void oneScreenHidesTheScreenSection();
    void everyShowReloads();
    void checkUpdateThroughCode();
    void feedbackAddress();

    void folderSuffixRule_data();
    void folderSuffixRule();
    void invalidFolderRefused_data();
    void invalidFolderRefused();
    void notEnoughSpaceAsksAgain();

    void migrationSucceeds();
    void migrationCopyFails();
    void migrationCancelled();
    void migrationCancelDeclined();

    void screenshots();

private:
    // A cache folder with a few files in nested folders.
    QString makeCache(const QString &root);
    // cache_dir as config.ini on disk holds it.
    QString cacheDirOnDisk() const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_previousHome;
    QByteArray m_previousConfigHome;
};
