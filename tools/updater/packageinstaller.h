#pragma once

#include "update/verifiedpackage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Installs an update package (an archive of the installation tree) over an
// installation folder. The package is unpacked into a staging folder inside
// the installation first; then each of its files takes the place of the
// installed one, whose old copy is moved into a backup folder, and every
// step is written to a journal before it is made. Any failure moves the
// backup back and removes what was added, so the installation is as it was;
// a journal left by an interrupted run is rolled back the same way before
// the next install. Files of the installation that the package does not
// hold (a portable copy's settings, say) are left alone, and so is what
// decides the installation's kind (install.ini), whatever the package holds.
//
// The package is checked (MD5 and signature) on a private copy, and that
// copy is what gets unpacked: nothing can swap the package in between.
class PackageInstaller final
{
public:
    static constexpr const char *StagingName = ".haloscape-update-staging";
    static constexpr const char *BackupName = ".haloscape-update-backup";

    using Logger = std::function<void(const QString &)>;

    PackageInstaller(const QString &installDir, const QString &programName, Logger logger = {});

    // Copies the package privately and checks the copy: its MD5 is the
    // expected one (hexadecimal) and it is signed with the key (base64).
    // failure() tells what failed.
    bool verify(const QString &packagePath, const QString &expectedMd5, const QString &signature,
                const QString &publicKey);
    VerifiedPackage::Failure failure() const { return m_failure; }
    // Unpacks, checks and installs the package verify() accepted; false
    // after rolling back (rollbackFailed() tells whether that worked). On
    // success the backup stays until commit() or rollBack().
    bool install();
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
    std::unique_ptr<VerifiedPackage> m_package;
    VerifiedPackage::Failure m_failure = VerifiedPackage::Failure::None;
    bool m_rollbackFailed = false;
    bool m_packageRejected = false;
    int m_failBeforeMove = -1;
    int m_stopBeforeMove = -1;
};
