/*
 * Drives the updater end to end against a throwaway installation in a temporary folder, and also
 * checks argument parsing, the package installer and the process waiter on their own. init()
 * rebuilds the installation before every test. makePackage() zips a new tree into cache/update,
 * argumentFor() builds the JSON argument with that file's MD5 and a test signature, and
 * runUpdater() starts the built Update binary with it and reads back its log. Tests compare
 * snapshot() of the installation before and after a run. They read ran.txt, where both the old and
 * the new program scripts append a word when started, to see which program came back. Tests that
 * use PackageInstaller or Updater directly inject failures through their hooks instead of running
 * the binary.
 */
#include "config/packagekey.h"
#include "fixturefiles.h"
#include "packageinstaller.h"
#include "processwaiter.h"
#include "testenv.h"
#include "testkeys.h"
#include "updater.h"
#include "updaterarguments.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// The updater against a fake installation in a temporary folder: a package
// replaces files and adds new ones, the new program (a script that records
// that it ran) is started, and every failure leaves the installation exactly
// as it was, with the old program started again.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before every test function and every data row. Each test therefore starts from
    // a fresh installation: the old program script, two data files, a config file and a relative
    // link start.html to player/index.html.
    void init();

    void argumentsParse_data();
    void argumentsParse();

    void installsOverInstallationAndStartsNewProgram();
    void installationKeepsItsKind_data();
    void installationKeepsItsKind();
    void rejectedPackageLeavesInstallationAsItWas_data();
    void rejectedPackageLeavesInstallationAsItWas();
    void packageChangedAfterItsCheckIsNotUsed();
    void installationTheUserCannotWrite();
    void failureMidInstallRestoresBackupExactly_data();
    void failureMidInstallRestoresBackupExactly();
    void interruptedInstallIsRolledBackNextTime();
    void newProgramThatDoesNotStartIsRolledBack();

    void waitByProcessId_data();
    void waitByProcessId();
    void programThatDoesNotExitStopsTheUpdate();
    void badArgumentBringsTheProgramBack();

private:
    // Writes the installation and the package tree; returns the package.
    QString makePackage(const QString &name, bool withProgram = true);
    // Returns zipPath, or an empty string when the zip tool fails or runs longer than 30 seconds.
    QString zipTree(const QString &tree, const QString &zipPath);
    // Writes -1 to exitCode on a 60-second timeout and -2 on a crash, besides the updater's own
    // exit code. Returns the log text even when the run failed.
    QString runUpdater(const QJsonObject &argument, int *exitCode, bool asNobody = false);
    // The argument the program passes: the package's MD5 and the tests' signature.
    QJsonObject argumentFor(const QString &package, qint64 pid);
    // The note the updater leaves in the log folder. It is an empty object when the file is
    // missing or is not JSON.
    QJsonObject note() const;
    // The id of a process that has already ended and been collected, so the updater finds nothing
    // to wait for.
    qint64 endedProcessId();
    // One word per program start, "old" or "new", in the order the scripts appended them.
    QString ranText() const { return QString::fromUtf8(readFile(m_ran)).trimmed(); }

    // Replaced in each init(). Destroying the previous QTemporaryDir removes the last test's
    // folder.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_install;
    QString m_program;
    // Kept outside the installation, so snapshots never include it and neither a rollback nor an
    // install touches it.
    QString m_ran;
};

namespace {
// Each run of the script appends one line, so two starts show up as two lines and ranText() no
// longer equals a single word.
QString script(const QString &ranFile, const QString &word)
{
    return QStringLiteral("#!/bin/sh\nprintf '%1\\n' >> '%2'\n").arg(word, ranFile);
}

bool writeExecutable(const QString &path, const QString &text)
{
    if (!writeFile(path, text.toUtf8()))
        return false;
    // Owner may read, write and run; group may read and run; others get nothing until
    // installationTheUserCannotWrite widens this.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

// Every entry under dir: type, permissions and content (or link target).
QMap<QString, QString> snapshot(const QString &dir)
{
    QMap<QString, QString> entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Keys are relative to dir, so snapshots of the same folder taken at different times
        // compare entry by entry.
        const QString relative = QDir(dir).relativeFilePath(info.filePath());
        // Permissions come first, in hex, so a restore that keeps the content but loses a mode bit
        // still compares unequal.
        QString description = QString::number(int(info.permissions()), 16) + QLatin1Char(' ');
        // The link test comes before isDir() because QFileInfo follows links. Otherwise a link to
        // a folder would be recorded as a folder and a changed target would go unnoticed.
        if (info.isSymLink())
            description += QStringLiteral("link ") + info.symLinkTarget();
        else if (info.isDir())
            description += QStringLiteral("dir");
        else
            description += QStringLiteral("file ") + QString::fromUtf8(readFile(info.filePath()));
        entries.insert(relative, description);
    }
    return entries;
}
} // namespace

void TestUpdater::init()
{
    // Assigning the new directory destroys the old one, which removes the previous test's files.
    m_root = std::make_unique<QTemporaryDir>();
    m_install = m_root->filePath(QStringLiteral("install"));
    m_program = m_install + QStringLiteral("/haloscape");
    // The scripts append here, and tests compare it with "old" or "new".
    m_ran = m_root->filePath(QStringLiteral("ran.txt"));
    QVERIFY(writeExecutable(m_program, script(m_ran, QStringLiteral("old"))));
    QVERIFY(writeFile(m_install + QStringLiteral("/player/index.html"), "old page"));
    QVERIFY(writeFile(m_install + QStringLiteral("/language/i18n_en.qm"), "old qm"));
    QVERIFY(writeFile(m_install + QStringLiteral("/config.ini"), "[SETTING]\ncache_dir=/somewhere\n"));
    // A relative target keeps the link pointing into the installation wherever the temporary
    // folder lies.
    QVERIFY(QFile::link(QStringLiteral("player/index.html"), m_install + QStringLiteral("/start.html")));
}

QString TestUpdater::zipTree(const QString &tree, const QString &zipPath)
{
    QProcess zip;
    // Zipping "." from inside the tree makes the archive's entries relative, without the tree
    // folder's own name.
    zip.setWorkingDirectory(tree);
    // -y keeps links as links; stored, so a test can damage the data.
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
                                      QStringLiteral("-0"), zipPath, QStringLiteral(".")});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        return QString();
    return zipPath;
}

QString TestUpdater::makePackage(const QString &name, bool withProgram)
{
    // The tree folder is tree-<name>. installationKeepsItsKind puts install.ini into tree-v2
    // before calling this, so that file is zipped too.
    const QString tree = m_root->filePath(QStringLiteral("tree-") + name);
    // Without the program the package still has its other files; this is the "no program inside"
    // case.
    if (withProgram && !writeExecutable(tree + QStringLiteral("/haloscape"), script(m_ran, QStringLiteral("new"))))
        return QString();
    writeFile(tree + QStringLiteral("/player/index.html"), "NEW PAGE");
    writeFile(tree + QStringLiteral("/player/extra.js"), "added");
    writeFile(tree + QStringLiteral("/newdir/sub/new.txt"), "new file in new folders");
    // The package repoints start.html to extra.js, so an install visibly changes the link's
    // target.
    QFile::link(QStringLiteral("player/extra.js"), tree + QStringLiteral("/start.html"));
    // The package goes under cache/update, the folders the root-only test opens to other users.
    QDir().mkpath(m_root->filePath(QStringLiteral("cache/update")));
    return zipTree(tree, m_root->filePath(QStringLiteral("cache/update/") + name + QStringLiteral(".zip")));
}

qint64 TestUpdater::endedProcessId()
{
    QProcess process;
    // The process is waited for until it finishes, so the id no longer names a running process.
    process.start(QStringLiteral("true"), QStringList());
    process.waitForStarted(10000);
    // Read before waitForFinished(), because QProcess reports 0 as the id once the process is no
    // longer running.
    const qint64 pid = process.processId();
    process.waitForFinished(10000);
    return pid;
}

QJsonObject TestUpdater::argumentFor(const QString &package, qint64 pid)
{
    // The MD5 and signature come from the file as it is now. Changing the file afterwards, as the
    // "damaged" row does before this call, keeps them matching the altered bytes.
    return {{QStringLiteral("pkg_dir"), package},
            {QStringLiteral("exe_dir"), m_program},
            {QStringLiteral("pid"), pid},
            {QStringLiteral("pkg_md5"), fileMd5(package)},
            {QStringLiteral("pkg_sign"), testSignature(package)},
            {QStringLiteral("sign_key"), testPublicKey()},
            {QStringLiteral("log_dir"), m_root->filePath(QStringLiteral("log"))}};
}

QJsonObject TestUpdater::note() const
{
    return QJsonDocument::fromJson(readFile(m_root->filePath(QStringLiteral("log/update-note.json")))).object();
}

namespace {
// A process that runs as the unprivileged user "nobody".
class NobodyProcess final : public QProcess
{
protected:
    void setupChildProcess() override
    {
        // Supplementary groups go first, then the group, and the user last: after setuid the child
        // can no longer change its groups. Any failure ends the child with 126 before the
        // updater's code runs.
        const gid_t group = 65534;
        if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(65534) != 0)
            _exit(126);
    }
};
} // namespace

QString TestUpdater::runUpdater(const QJsonObject &argument, int *exitCode, bool asNobody)
{
    // NobodyProcess only changes what the child does between fork and exec, so both kinds are
    // driven through the same QProcess reference.
    std::unique_ptr<QProcess> process = asNobody ? std::make_unique<NobodyProcess>() : std::make_unique<QProcess>();
    QProcess &updater = *process;
    // The updater's own output goes straight to the test's output, which helps when reading a
    // failure.
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.start(binDir() + QStringLiteral("/updateProgram/Update"),
                  {QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact))});
    if (!updater.waitForFinished(60000)) {
        updater.kill();
        *exitCode = -1;
    } else {
        *exitCode = updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -2;
    }
    // The log is read from the log_dir that argumentFor() sets. It is empty when the updater wrote
    // none.
    return QString::fromUtf8(readFile(m_root->filePath(QStringLiteral("log/update.log"))));
}

void TestUpdater::argumentsParse_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    // A well-formed lower-case MD5. argumentsParse expects exactly this value back for every valid
    // row.
    const QString md5(32, QLatin1Char('a'));
    // Every row starts from pkg_dir and exe_dir; extra is inserted before the closing brace and
    // must begin with a comma.
    const auto object = [&](const QString &extra) {
        return QStringLiteral("{\"pkg_dir\":\"/c/update/p.zip\",\"exe_dir\":\"/opt/hs/haloscape\"%1}").arg(extra);
    };
    // Valid rows all use pid 42 and the same MD5, because argumentsParse checks those values.
    QTest::newRow("complete") << object(QStringLiteral(",\"pid\":42,\"pkg_md5\":\"%1\"").arg(md5)) << true;
    // A package without a signature is refused when it is checked, with
    // the user told why; a key that is no key is a bad argument.
    QTest::newRow("with signature and key")
        << object(QStringLiteral(",\"pid\":42,\"pkg_md5\":\"%1\",\"pkg_sign\":\"c2ln\",\"sign_key\":\"%2\"")
                      .arg(md5, QLatin1String(PackageKey::ProjectPublicKey)))
        << true;
    // A sign_key that does not parse as a key makes the whole argument invalid, unlike a missing
    // signature.
    QTest::newRow("key that is no key")
        << object(QStringLiteral(",\"pid\":42,\"pkg_md5\":\"%1\",\"sign_key\":\"c2ln\"").arg(md5)) << false;
    // Accepted, and argumentsParse expects it back in lower case.
    QTest::newRow("upper-case md5") << object(QStringLiteral(",\"pid\":42,\"pkg_md5\":\"%1\"").arg(md5.toUpper()))
                                    << true;
    // Only pkg_dir and exe_dir: without pid and pkg_md5 the argument is refused.
    QTest::newRow("the two old keys only") << object(QString()) << false;
    QTest::newRow("no pid") << object(QStringLiteral(",\"pkg_md5\":\"%1\"").arg(md5)) << false;
    QTest::newRow("md5 too short") << object(QStringLiteral(",\"pid\":42,\"pkg_md5\":\"abc\"")) << false;
    // A package path that is not absolute is refused.
    QTest::newRow("relative package")
        << QStringLiteral("{\"pkg_dir\":\"p.zip\",\"exe_dir\":\"/opt/hs/haloscape\",\"pid\":1,\"pkg_md5\":\"%1\"}")
               .arg(md5)
        << false;
    QTest::newRow("not json") << QStringLiteral("pkg_dir=/x") << false;
}

void TestUpdater::argumentsParse()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QString error;
    const auto arguments = UpdaterArguments::parse(json, &error);
    // A valid argument comes with an empty error, and an invalid one always with a message.
    QCOMPARE(bool(arguments), valid);
    QCOMPARE(error.isEmpty(), valid);
    if (valid) {
        // Both come from exe_dir: "/opt/hs/haloscape" splits into "/opt/hs" and "haloscape".
        QCOMPARE(arguments->installDir(), QStringLiteral("/opt/hs"));
        QCOMPARE(arguments->programName(), QStringLiteral("haloscape"));
        QCOMPARE(arguments->pid, qint64(42));
        QCOMPARE(arguments->packageMd5, QString(32, QLatin1Char('a')));
        // The project's key unless the program names another.
        QCOMPARE(arguments->publicKey, QString::fromLatin1(PackageKey::ProjectPublicKey));
        // With no wait_ms given, the default applies.
        QCOMPARE(arguments->waitMs, UpdaterArguments::DefaultWaitMs);
        // With no log_dir, the log goes beside the package: "/c/update/p.zip" gives
        // "/c/update/update.log".
        QCOMPARE(arguments->logFilePath(), QStringLiteral("/c/update/update.log"));
    }
}

void TestUpdater::installsOverInstallationAndStartsNewProgram()
{
    const QString package = makePackage(QStringLiteral("v2"));
    QVERIFY(!package.isEmpty());
    // Taken before the update, to show that the files the package does not carry keep their
    // content and permissions.
    QMap<QString, QString> expected = snapshot(m_install);

    int exitCode = 0;
    // The program to wait for has already ended, so the updater goes straight to installing.
    const QString log = runUpdater(argumentFor(package, endedProcessId()), &exitCode);
    QCOMPARE(exitCode, int(Updater::Installed));

    const QMap<QString, QString> after = snapshot(m_install);
    // Replaced and added files are the package's; the rest is untouched.
    QCOMPARE(readFile(m_install + QStringLiteral("/player/index.html")), QByteArray("NEW PAGE"));
    QCOMPARE(readFile(m_install + QStringLiteral("/newdir/sub/new.txt")), QByteArray("new file in new folders"));
    // symLinkTarget() gives the absolute path of the new relative target.
    QCOMPARE(QFileInfo(m_install + QStringLiteral("/start.html")).symLinkTarget(),
             m_install + QStringLiteral("/player/extra.js"));
    QCOMPARE(after.value(QStringLiteral("config.ini")), expected.value(QStringLiteral("config.ini")));
    QCOMPARE(after.value(QStringLiteral("language/i18n_en.qm")), expected.value(QStringLiteral("language/i18n_en.qm")));
    // The program's execute bit must survive being replaced from the archive.
    QVERIFY(QFileInfo(m_program).isExecutable());
    // No staging or backup left behind.
    for (const QString &name : after.keys())
        QVERIFY2(!name.startsWith(QLatin1String(".haloscape-update")), qPrintable(name));

    // The new program is started and not waited for, so this polls ran.txt for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ranText(), QStringLiteral("new"), 10000);
    QVERIFY2(log.contains(QStringLiteral("update complete")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("started ") + m_program));
}

void TestUpdater::rejectedPackageLeavesInstallationAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failure");
    // Columns are the damage to apply, the expected exit code, and the "failure" value expected in
    // the note.
    QTest::newRow("wrong md5") << "wrong md5" << int(Updater::PackageRejected) << "md5";
    QTest::newRow("not signed") << "unsigned" << int(Updater::PackageRejected) << "signature";
    QTest::newRow("signed with another key") << "other key" << int(Updater::PackageRejected) << "signature";
    QTest::newRow("signature of another package") << "other signature" << int(Updater::PackageRejected) << "signature";
    QTest::newRow("package missing") << "missing" << int(Updater::PackageRejected) << "package";
    QTest::newRow("damaged data") << "damaged" << int(Updater::PackageRejected) << "package";
    QTest::newRow("not an archive") << "garbage" << int(Updater::PackageRejected) << "package";
    // The package is built without the program file.
    QTest::newRow("no program inside") << "no program" << int(Updater::PackageRejected) << "package";
    // A real failure half-way: the installation holds a file where the
    // package needs a folder, after the program was already replaced.
    QTest::newRow("blocked half-way") << "blocked" << int(Updater::InstallFailed) << "install";
}

void TestUpdater::rejectedPackageLeavesInstallationAsItWas()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, failure);

    // Every row builds a real package first. Only the "no program" row leaves the program out.
    QString package = makePackage(QStringLiteral("v2"), kind != QLatin1String("no program"));
    QVERIFY(!package.isEmpty());
    if (kind == QLatin1String("damaged")) {
        // Intact on the way (MD5 and signature match), damaged at the source.
        QByteArray data = readFile(package);
        // The archive is stored uncompressed, so the file's text appears verbatim in it and one
        // byte can be changed.
        const int at = data.indexOf("new file in new folders");
        QVERIFY(at > 0);
        data[at + 3] = 'X'; // its CRC no longer matches
        QVERIFY(writeFile(package, data));
    } else if (kind == QLatin1String("garbage")) {
        // The garbage replaces the zip before argumentFor(), so the MD5 and signature match it and
        // only unpacking fails.
        QVERIFY(writeFile(package, pseudoRandomBytes(5000)));
    }
    QJsonObject argument = argumentFor(package, endedProcessId());
    if (kind == QLatin1String("wrong md5")) {
        argument.insert(QStringLiteral("pkg_md5"), QString(32, QLatin1Char('0')));
    } else if (kind == QLatin1String("unsigned")) {
        argument.remove(QStringLiteral("pkg_sign"));
    } else if (kind == QLatin1String("other key")) {
        argument.insert(QStringLiteral("sign_key"), otherPublicKey());
    } else if (kind == QLatin1String("other signature")) {
        argument.insert(QStringLiteral("pkg_sign"), testSignature(QByteArray("another package")));
    } else if (kind == QLatin1String("missing")) {
        // Removed only after argumentFor(), which needs the file for its MD5 and signature, so the
        // argument stays well-formed.
        QFile::remove(package);
    } else if (kind == QLatin1String("blocked")) {
        // A plain file named newdir keeps the updater from creating newdir/sub.
        QVERIFY(writeFile(m_install + QStringLiteral("/newdir"), "a file, not a folder"));
    }
    // Taken after every change, so in the "blocked" row the blocking file must still be there
    // afterwards.
    const QMap<QString, QString> before = snapshot(m_install);

    int code = 0;
    const QString log = runUpdater(argument, &code);
    QCOMPARE(code, exitCode);
    // Equality covers every entry's type, permissions and content, so the rollback must restore
    // modes and links exactly.
    QCOMPARE(snapshot(m_install), before);
    // The user gets the program back, and the program a note of why.
    QTRY_COMPARE_WITH_TIMEOUT(ranText(), QStringLiteral("old"), 10000);
    QVERIFY2(log.contains(QStringLiteral("failed: ")), qPrintable(log));
    // The note's exit_code matches the process's exit code in every row.
    QCOMPARE(note().value(QStringLiteral("exit_code")).toInt(), exitCode);
    QCOMPARE(note().value(QStringLiteral("failure")).toString(), failure);
}

void TestUpdater::installationKeepsItsKind_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("packaged");
    // Every package carries the installation's marker.
    QTest::newRow("portable copy, package with install.ini") << false << QByteArray("[Install]\n");
    // The installation's own marker must survive a package carrying different content under the
    // same name.
    QTest::newRow("installation, package with another install.ini") << true << QByteArray("[Other]\n");
}

void TestUpdater::installationKeepsItsKind()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, packaged);
    const QString marker = m_install + QStringLiteral("/install.ini");
    if (installed)
        QVERIFY(writeFile(marker, "[Install]\nkind=installed\n"));
    // Read while the marker may be missing. The portable row expects the same result after the
    // update.
    const QByteArray before = readFile(marker);
    // Written before makePackage(), which adds the rest of tree-v2 and zips it.
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("tree-v2/install.ini")), packaged));
    const QString package = makePackage(QStringLiteral("v2"));

    int code = 0;
    const QString log = runUpdater(argumentFor(package, endedProcessId()), &code);
    QCOMPARE(code, int(Updater::Installed));
    QCOMPARE(readFile(m_install + QStringLiteral("/player/index.html")), QByteArray("NEW PAGE"));
    // A portable copy stays portable (its settings, cache and log stay
    // beside it); an installation keeps its own marker.
    QCOMPARE(QFileInfo::exists(marker), installed);
    QCOMPARE(readFile(marker), before);
    // Both rows leave the package's marker out, and the log says so.
    QVERIFY2(log.contains(QStringLiteral("install.ini of the package left out")), qPrintable(log));
    QTRY_COMPARE_WITH_TIMEOUT(ranText(), QStringLiteral("new"), 10000);
}

void TestUpdater::packageChangedAfterItsCheckIsNotUsed()
{
    const QString package = makePackage(QStringLiteral("v2"));
    // MD5 and signature are taken from the genuine package, before it is swapped.
    const QString md5 = fileMd5(package);
    const QString signature = testSignature(package);
    PackageInstaller installer(m_install, QStringLiteral("haloscape"));
    // Checked once, here. The swap below happens between this check and install().
    QVERIFY(installer.verify(package, md5, signature, testPublicKey()));

    // Whoever can write the download folder puts another package there
    // after the check (in the old way, the file was then opened again by
    // its name and unpacked).
    const QString other = m_root->filePath(QStringLiteral("other.zip"));
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("tree-evil/haloscape")), "#!/bin/sh\necho evil\n"));
    // Only the owner may run the swapped-in program.
    QVERIFY(QFile::setPermissions(m_root->filePath(QStringLiteral("tree-evil/haloscape")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("tree-evil/player/index.html")), "EVIL PAGE"));
    QVERIFY(!zipTree(m_root->filePath(QStringLiteral("tree-evil")), other).isEmpty());
    QVERIFY(QFile::remove(package));
    // The genuine package's path now holds a different archive.
    QVERIFY(QFile::rename(other, package));

    // This passes only if install() unpacks what verify() read, not the file now at that path.
    QVERIFY(installer.install());
    // commit() follows a successful install().
    installer.commit();
    QCOMPARE(readFile(m_install + QStringLiteral("/player/index.html")), QByteArray("NEW PAGE"));
    QVERIFY(!readFile(m_program).contains("evil"));
}

void TestUpdater::installationTheUserCannotWrite()
{
    // A root-owned installation, updated by an ordinary user: the updater
    // runs as "nobody" over a folder that user may read but not change.
    if (geteuid() != 0)
        QSKIP("needs root to run the updater as another user");
    const QString package = makePackage(QStringLiteral("v2"));
    // What the user may reach: the package, the log folder, the file the
    // programs write when they run.
    const auto open = [](const QString &path, QFileDevice::Permissions extra) {
        // Permissions are only added, never removed, so the owner keeps full access.
        return QFile::setPermissions(path, QFile::permissions(path) | extra);
    };
    // Others may list and enter folders, but not write them.
    const QFileDevice::Permissions all = QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(open(m_root->path(), all));
    QVERIFY(open(m_root->filePath(QStringLiteral("cache")), all));
    QVERIFY(open(m_root->filePath(QStringLiteral("cache/update")), all));
    QVERIFY(open(package, QFileDevice::ReadOther));
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("log"))));
    // The log folder must be writable, or the updater could not leave its log and note.
    QVERIFY(open(m_root->filePath(QStringLiteral("log")), all | QFileDevice::WriteOther));
    // Created now and opened to others, so the old program restarted by the updater can still
    // append to it.
    QVERIFY(writeFile(m_ran, QByteArray()));
    QVERIFY(open(m_ran, QFileDevice::WriteOther | QFileDevice::ReadOther));
    // The installation is readable and enterable, but other users still cannot write it.
    QVERIFY(open(m_install, all));
    QVERIFY(open(m_program, all));
    const QMap<QString, QString> before = snapshot(m_install);

    int code = 0;
    const QString log = runUpdater(argumentFor(package, endedProcessId()), &code, true);
    QCOMPARE(code, int(Updater::InstallationNotWritable));
    QCOMPARE(snapshot(m_install), before);
    QVERIFY2(log.contains(QStringLiteral("cannot be written by this user")), qPrintable(log));
    // The note names the refusal, so the program can tell the user why.
    QCOMPARE(note().value(QStringLiteral("failure")).toString(), QStringLiteral("not_writable"));
    QTRY_COMPARE_WITH_TIMEOUT(ranText(), QStringLiteral("old"), 10000);
}

void TestUpdater::failureMidInstallRestoresBackupExactly_data()
{
    QTest::addColumn<int>("failBefore");
    // The package has five files: before the first, in between, before the last.
    for (int index : {0, 1, 2, 3, 4})
        QTest::addRow("before move %d", index) << index;
}

void TestUpdater::failureMidInstallRestoresBackupExactly()
{
    QFETCH(int, failBefore);
    const QString package = makePackage(QStringLiteral("v2"));
    const QMap<QString, QString> before = snapshot(m_install);

    QStringList logLines;
    // The installer's log lines are collected here instead of a file.
    PackageInstaller installer(m_install, QStringLiteral("haloscape"),
                               [&logLines](const QString &line) { logLines.append(line); });
    installer.setFailBeforeMove(failBefore);
    QVERIFY(installer.verify(package, fileMd5(package), testSignature(package), testPublicKey()));
    QVERIFY(!installer.install());
    // The rollback itself succeeded, and the failure is not counted as a rejected package, since
    // the package passed its check.
    QVERIFY(!installer.rollbackFailed());
    QVERIFY(!installer.packageRejected());
    QCOMPARE(snapshot(m_install), before);
    QVERIFY(logLines.join(QLatin1Char('\n')).contains(QStringLiteral("restored from the backup")));
}

void TestUpdater::interruptedInstallIsRolledBackNextTime()
{
    const QString package = makePackage(QStringLiteral("v2"));
    const QMap<QString, QString> before = snapshot(m_install);
    {
        // As if the updater were killed after two files.
        PackageInstaller killed(m_install, QStringLiteral("haloscape"));
        killed.setStopBeforeMove(2);
        QVERIFY(killed.verify(package, fileMd5(package), testSignature(package), testPublicKey()));
        QVERIFY(!killed.install());
        QVERIFY(snapshot(m_install) != before);
    }
    PackageInstaller next(m_install, QStringLiteral("haloscape"));
    // A fresh installer for the same installation finds the interrupted run's leftovers and
    // restores the old files.
    QVERIFY(next.recoverInterrupted());
    QCOMPARE(snapshot(m_install), before);

    // And the next update goes through.
    QVERIFY(next.verify(package, fileMd5(package), testSignature(package), testPublicKey()));
    QVERIFY(next.install());
    next.commit();
    QCOMPARE(readFile(m_install + QStringLiteral("/player/index.html")), QByteArray("NEW PAGE"));
    // The five entries are the program, index.html, extra.js, new.txt and the start.html link.
    QCOMPARE(next.installedFiles().size(), 5);
}

void TestUpdater::newProgramThatDoesNotStartIsRolledBack()
{
    const QString package = makePackage(QStringLiteral("v2"));
    const QMap<QString, QString> before = snapshot(m_install);
    QStringList starts;
    QStringList seenPages;
    Updater updater;
    // The launcher stands in for starting a program. It also records the page installed at that
    // moment, which shows what was installed at each start.
    updater.setLauncher([&](const QString &program, const QString &) {
        starts.append(program);
        seenPages.append(QString::fromUtf8(readFile(m_install + QStringLiteral("/player/index.html"))));
        // The first call fails (one start recorded), and the second, after the rollback, succeeds.
        return starts.size() > 1; // the new one fails, the old one starts
    });
    // The updater runs in this process, with the same compact JSON the binary receives.
    const int code = updater.run(
        QString::fromUtf8(QJsonDocument(argumentFor(package, endedProcessId())).toJson(QJsonDocument::Compact)));
    QCOMPARE(code, int(Updater::InstallFailed));
    // Both starts name the same path: first the new program, then the restored old one.
    QCOMPARE(starts, (QStringList{m_program, m_program}));
    QCOMPARE(seenPages, (QStringList{QStringLiteral("NEW PAGE"), QStringLiteral("old page")}));
    QCOMPARE(snapshot(m_install), before);
}

void TestUpdater::waitByProcessId_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ends");
    // Each row is a way the waited-for id can look. Only the last must time out.
    QTest::newRow("already gone") << "gone" << true;
    QTest::newRow("ended, not yet collected") << "zombie" << true;
    QTest::newRow("ends while waited for") << "ends soon" << true;
    QTest::newRow("id now used by another program") << "other program" << true;
    QTest::newRow("runs past the limit") << "keeps running" << false;
}

void TestUpdater::waitByProcessId()
{
    QFETCH(QString, kind);
    QFETCH(bool, ends);
    // The waiter is given the executable's canonical path, to tell the waited-for process from
    // another that uses the same id.
    const QString sleepPath = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath();
    QVERIFY(!sleepPath.isEmpty());

    qint64 pid = 0;
    QString executable = sleepPath;
    QProcess process;
    pid_t child = 0;
    if (kind == QLatin1String("gone")) {
        pid = endedProcessId();
    } else if (kind == QLatin1String("zombie")) {
        // The child exits at once and is not collected, so it stays a zombie until the waitpid
        // below.
        child = ::fork();
        if (child == 0)
            ::_exit(0);
        pid = child;
        // For the zombie, no executable path is given.
        executable.clear();
        // This gives the child time to exit.
        QTest::qSleep(100);
    } else {
        // A sleep of 0.5 s ends while waited for; one of 30 s outlives any limit used here.
        process.start(sleepPath, {kind == QLatin1String("ends soon") ? QStringLiteral("0.5") : QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
        pid = process.processId();
        if (kind == QLatin1String("other program"))
            executable = QStringLiteral("/opt/haloscape/haloscape");
    }

    // For example, "keeps running" waits only 300 ms before the checks below.
    const int limit = ends ? 30000 : 300;
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(ProcessWaiter::waitForExit(pid, executable, limit, 20), ends);
    if (!ends) {
        // A timeout must take at least the full limit and leave the process running.
        QVERIFY(elapsed.elapsed() >= limit);
        QVERIFY(ProcessWaiter::isRunning(pid, executable));
    }
    // Collects the zombie so no child is left behind.
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    // Stops a sleep that is still running, so it does not outlive the test.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

void TestUpdater::programThatDoesNotExitStopsTheUpdate()
{
    const QString package = makePackage(QStringLiteral("v2"));
    // The "program" is a sleep that outlives the time limit; the updater
    // must not touch the installation nor start a second copy.
    QVERIFY(
        QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), m_program + QStringLiteral("-sleeper")));
    const QMap<QString, QString> before = snapshot(m_install);
    QProcess running;
    running.start(m_program + QStringLiteral("-sleeper"), {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());
    QJsonObject argument = argumentFor(package, running.processId());
    argument.insert(QStringLiteral("exe_dir"), m_program + QStringLiteral("-sleeper"));
    // A short wait limit keeps the test brief; the sleep runs for 30 seconds.
    argument.insert(QStringLiteral("wait_ms"), 300);

    int code = 0;
    const QString log = runUpdater(argument, &code);
    QCOMPARE(code, int(Updater::ProgramStillRunning));
    QVERIFY2(log.contains(QStringLiteral("still running")), qPrintable(log));
    // The updater must leave the running program alone.
    QCOMPARE(running.state(), QProcess::Running);
    QCOMPARE(snapshot(m_install), before);
    // Neither the old nor the new program was started, since no script ran to create ran.txt.
    QVERIFY(!QFile::exists(m_ran));
    running.kill();
    running.waitForFinished();
}

void TestUpdater::badArgumentBringsTheProgramBack()
{
    const QString package = makePackage(QStringLiteral("v2"));
    const QMap<QString, QString> before = snapshot(m_install);
    // The program quit for the update; without the package's MD5 nothing is
    // installed, but the user gets the program back.
    QJsonObject argument = argumentFor(package, endedProcessId());
    // Without pkg_md5 the argument is refused, as in the "no pid" and "md5 too short" rows.
    argument.remove(QStringLiteral("pkg_md5"));
    int code = 0;
    runUpdater(argument, &code);
    QCOMPARE(code, int(Updater::BadArguments));
    QCOMPARE(snapshot(m_install), before);
    // Even a refused argument restarts the old program.
    QTRY_COMPARE_WITH_TIMEOUT(ranText(), QStringLiteral("old"), 10000);
}

// The tests run with a core application only, no GUI. The moc include is needed because
// TestUpdater is declared in this file.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
