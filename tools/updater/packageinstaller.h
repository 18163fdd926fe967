#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Installs an update package (an archive of the installation tree) over an
// installation folder. The package is unpacked into a staging folder inside
// the installation first; then each of its files takes the place of the
// installed one, whose old copy is moved into a backup folder, and every
// step is written to a journal before it is made. Any failure moves the
// backup back and removes what was added, so the installation is as it was;
// a journal left by an interrupted run is rolled back the same way before
// the next install. Files of the installation that the package does not
// hold (a portable copy's settings, say) are left alone.
class PackageInstaller final
{
public:
    static constexpr const char *StagingName = ".haloscape-update-staging";
    static constexpr const char *BackupName = ".haloscape-update-backup";

    using Logger = std::function<void(const QString &)>;

    PackageInstaller(const QString &installDir, const QString &programName, Logger logger = {});

    // The package file exists and its MD5 is the expected one (hexadecimal).
    bool verify(const QString &packagePath, const QString &expectedMd5);
    // Unpacks, checks and installs the package; false after rolling back
    // (rollbackFailed() tells whether that worked). On success the backup
    // stays until commit() or rollBack().
    bool install(const QString &packagePath);
    // The installed package stays: the backup is removed.
    void commit();
    // Puts back what the journal names; true when everything was restored.
    bool rollBack();
    bool rollbackFailed() const { return m_rollbackFailed; }
    // The last failure was the package's (it never reached the installation).
    bool packageRejected() const { return m_packageRejected; }
    // Rolls back what a journal of an interrupted install describes; true
    // when nothing was left or everything was restored.
    bool recoverInterrupted();

    QString error() const { return m_error; }
    // The files the last install put in place, relative to the installation.
    QStringList installedFiles() const { return m_installed; }

    // Test seams: fail (and roll back) before the given move, or stop there
    // without rolling back, as if the process had been killed.
    void setFailBeforeMove(int index) { m_failBeforeMove = index; }
    void setStopBeforeMove(int index) { m_stopBeforeMove = index; }

    static QString md5Of(const QString &path);

private:
    bool unpack(const QString &packagePath, const QString &stagingDir);
    bool collectFiles(const QString &stagingDir, QStringList *files);
    bool moveIntoPlace(const QString &stagingDir, const QStringList &files);
    bool fail(const QString &why);
    void log(const QString &line) const;

    QString m_installDir;
    QString m_programName;
    Logger m_logger;
    QString m_error;
    QStringList m_installed;
    bool m_rollbackFailed = false;
    bool m_packageRejected = false;
    int m_failBeforeMove = -1;
    int m_stopBeforeMove = -1;
};
