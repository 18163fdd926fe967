/*
 * Installs the build with cmake into a temporary prefix once and starts a local content server,
 * then checks what landed there and runs it as a user would. One group of tests reads installed
 * files: the expected layout, the desktop entry and the updater's linked libraries.
 * installedProgramUsesTheUserFolders starts the installed program with a private HOME and XDG
 * folders whose settings point at the local server, then checks its log, the screen, its settings,
 * its cache and its autostart entry. packageOfThisBuildUpdatesAnInstallation builds a signed
 * package from this build and lets the updater of an older copy apply it. The prefix, user and
 * server folders are temporary directories owned by the test object.
 */
#include "contentserver.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "testkeys.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

// `cmake --install` into a temporary prefix, then the installed program run
// as a user would run it: its own XDG folders, started through bin/, on the
// test X server. Its settings, cache and log land in those folders, nothing
// beside the program; the player page runs from the cache; the autostart
// entry names the installed program.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Every other slot reads m_prefix or m_server, and Qt Test skips the remaining slots when
    // initTestCase fails.
    void initTestCase();
    // Only the server is stopped here; the temporary directories are removed when the test object
    // is destroyed.
    void cleanupTestCase();

    // Each row gives a path relative to the prefix and whether it must be executable; the crash
    // uploader and wallpaper host rows exist only when their build macros are defined.
    void layout_data();
    void layout();
    void desktopEntryStartsTheInstalledProgram();
    void updaterHasNoBrowserEngine();
    void installedProgramUsesTheUserFolders();
    void packageOfThisBuildUpdatesAnInstallation();

private:
    // HALOSCAPE_INSTALL_APPDIR is joined to the prefix path, the same way layout joins each of its
    // rows.
    QString appDir() const { return m_prefix.filePath(QStringLiteral(HALOSCAPE_INSTALL_APPDIR)); }
    QString installedProgram() const { return appDir() + QStringLiteral("/haloscape"); }

    // Receives the cmake install; later compared before and after a run to prove the program wrote
    // nothing inside it.
    QTemporaryDir m_prefix;
    // Holds the private home and runtime folders, the older installation, the update package and
    // the updater's log folder.
    QTemporaryDir m_user;
    // Document root of the content server; its URLs serve as the program's service addresses.
    QTemporaryDir m_serverRoot;
    std::unique_ptr<ContentServer> m_server;
};

namespace {
// Scans the whole file for the first line starting with "key=" and returns the rest of that line,
// ignoring desktop-file groups. For the line Exec="/x/haloscape" it returns "/x/haloscape" with
// the quotes kept. Returns an empty string when no line matches or the file cannot be read.
QString desktopValue(const QString &path, const QString &key)
{
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The appended '=' keeps a key such as Type from matching a longer key like TypeX.
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

// Process ids of the programs running the executable at path.
QList<qint64> runningCopies(const QString &path)
{
    // Collects every process whose exe link resolves to the same file as path.
    QList<qint64> pids;
    // /proc/<pid>/exe points at the resolved file, so the path is canonicalised first; a path
    // reached through a link would otherwise never match.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        // Entries under /proc that are not numbers, such as self, fail this conversion and are
        // skipped.
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == canonical)
            pids.append(pid);
    }
    return pids;
}

// True when the screen, read back from the X server, shows the built-in
// wallpaper's blue-grey gradient everywhere on a grid of points (the bare
// root window is black).
bool screenShowsBuiltinWallpaper()
{
    // Captures the X root window as PNG on standard output.
    QProcess capture;
    capture.start(QStringLiteral("import"),
                  {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    // A capture that takes over 30 s, or that fails, counts as not showing the wallpaper, so the
    // QTRY caller simply polls again.
    if (!capture.waitForFinished(30000) || capture.exitCode() != 0)
        return false;
    const QImage screen = QImage::fromData(capture.readAllStandardOutput(), "PNG");
    if (screen.isNull())
        return false;
    // Samples a 7 by 7 grid at the eighths and skips the edges. On a 1920-pixel-wide screen x runs
    // from 240 to 1680 in steps of 240.
    for (int x = 1; x < 8; ++x) {
        for (int y = 1; y < 8; ++y) {
            const QColor pixel = screen.pixelColor(screen.width() * x / 8, screen.height() * y / 8);
            // A point fails when its blue is under 0x30 or its red is above its blue. The bare
            // black root (0,0,0) fails on the first test.
            if (pixel.blue() < 0x30 || pixel.blue() < pixel.red())
                return false;
        }
    }
    return true;
}

// Lists every file and directory under dir, hidden ones included, as sorted relative paths. Two
// listings are equal only when the same names exist; changes to file contents are not seen.
QStringList treeListing(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(dir).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}
} // namespace

// The install runs once for the whole test case, and every test shares the prefix.
void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // Equivalent to running cmake --install <build dir> --prefix <temporary prefix>.
    install.start(QStringLiteral(HALOSCAPE_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(HALOSCAPE_BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.path()});
    // Allows up to two minutes for the install.
    QVERIFY(install.waitForFinished(120000));
    // The install's merged output becomes the failure message, so cmake's own error shows in the
    // test log.
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    // The server is started after the install; the folder test later points the program's service
    // URLs at it.
    m_server = std::make_unique<ContentServer>(m_serverRoot.path());
    QVERIFY(m_server->isRunning());
}

void TestInstall::cleanupTestCase()
{
    m_server.reset();
}

// Rows cover the main program, the updater, the player page and script, the English translation,
// the installation marker, the bin/ entry, the desktop entry and three icon sizes.
void TestInstall::layout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    const QString app = QStringLiteral(HALOSCAPE_INSTALL_APPDIR);
    QTest::newRow("program") << app + "/haloscape" << true;
    QTest::newRow("updater") << app + "/updateProgram/Update" << true;
#ifdef HALOSCAPE_HAS_CRASHREPORT
    QTest::newRow("crash uploader") << app + "/haloscape-crashreport" << true;
#endif
#ifdef HALOSCAPE_WAYLAND
    QTest::newRow("wallpaper host") << app + "/haloscape-wallpaper-host" << true;
#endif
    QTest::newRow("player page") << app + "/player/index.html" << false;
    QTest::newRow("player script") << app + "/player/player.js" << false;
    QTest::newRow("English") << app + "/language/i18n_en.qm" << false;
    QTest::newRow("installation marker") << app + "/install.ini" << false;
    QTest::newRow("program on the path") << "bin/haloscape" << true;
    QTest::newRow("desktop entry") << "share/applications/haloscape.desktop" << false;
    QTest::newRow("icon 48") << "share/icons/hicolor/48x48/apps/haloscape.png" << false;
    QTest::newRow("icon 256") << "share/icons/hicolor/256x256/apps/haloscape.png" << false;
    QTest::newRow("icon scalable") << "share/icons/hicolor/scalable/apps/haloscape.svg" << false;
}

// Checks one installed path; the bin/ link and the PNG icons get extra checks.
void TestInstall::layout()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    // QFileInfo follows links, so bin/haloscape passes isFile when its target is a regular file.
    const QFileInfo info(m_prefix.filePath(path));
    QVERIFY2(info.isFile(), qPrintable(path));
    QCOMPARE(info.isExecutable(), executable);
    if (path == QLatin1String("bin/haloscape")) {
        // A relative link, so the prefix can be moved as a whole.
        QVERIFY(info.isSymLink());
        // QFile::symLinkTarget returns an absolute path even for a relative link, so this only
        // proves a link target exists.
        QVERIFY(!QFile::symLinkTarget(info.filePath()).isEmpty());
        // The link must lead to the program inside the app directory, compared after both sides
        // are resolved.
        QCOMPARE(info.canonicalFilePath(), QFileInfo(installedProgram()).canonicalFilePath());
    }
    if (path.endsWith(QLatin1String(".png"))) {
        // Field 3 of "share/icons/hicolor/48x48/apps/haloscape.png" is "48x48", and it must equal
        // the image's actual width x height.
        const QString size = path.section(QLatin1Char('/'), 3, 3);
        QImage image(info.filePath());
        QCOMPARE(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), size);
    }
}

// Checks the Type, Exec and Icon values of the installed desktop entry, then has
// desktop-file-validate check the whole file.
void TestInstall::desktopEntryStartsTheInstalledProgram()
{
    const QString entry = m_prefix.filePath(QStringLiteral("share/applications/haloscape.desktop"));
    QCOMPARE(desktopValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    // Exec must be the quoted absolute path inside this prefix, not resolved through links.
    QCOMPARE(desktopValue(entry, QStringLiteral("Exec")), QLatin1Char('"') + installedProgram() + QLatin1Char('"'));
    QCOMPARE(desktopValue(entry, QStringLiteral("Icon")), QStringLiteral("haloscape"));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY(validate.waitForFinished(30000));
    // A validator that crashes fails here instead of passing on a stray exit code.
    QCOMPARE(validate.exitStatus(), QProcess::NormalExit);
    // The validator's merged messages become the failure text.
    QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
}

// Reads the updater's shared-library list from ldd.
void TestInstall::updaterHasNoBrowserEngine()
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {appDir() + QStringLiteral("/updateProgram/Update")});
    QVERIFY(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Requiring Qt5 Core first proves ldd actually produced a library list. An empty or failed run
    // would otherwise pass the negative check below.
    QVERIFY2(libraries.contains(QStringLiteral("libQt5Core")), qPrintable(libraries));
    // The names are plain substrings, so any library whose name contains WebEngine or Widgets
    // fails the test.
    QVERIFY2(!libraries.contains(QStringLiteral("WebEngine")) && !libraries.contains(QStringLiteral("Widgets")),
             qPrintable(libraries));
}

// Runs the installed program through bin/ in a fresh home with its own XDG folders, then checks
// five things: the player page starts from the cache, the screen shows the built-in wallpaper,
// cache_dir is recorded, the autostart entry is repaired and a SIGTERM exit returns 0. It ends by
// checking that nothing was added to the prefix.
void TestInstall::installedProgramUsesTheUserFolders()
{
    // All folders live under m_user, so the run never touches the real user's files.
    const QString home = m_user.filePath(QStringLiteral("home"));
    const QString configHome = home + QStringLiteral("/.config");
    const QString cacheHome = home + QStringLiteral("/.cache");
    const QString stateHome = home + QStringLiteral("/.local/state");
    const QString runtimeDir = m_user.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtimeDir));
    // XDG_RUNTIME_DIR is expected to be owned by the user with mode 0700, so only the owner bits
    // are set.
    QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The services on this machine, not the maker's hosts.
    const QString configFile = configHome + QStringLiteral("/Brenlo/Haloscape/config.ini");
    {
        // The QSettings object lives in its own block; its destructor writes config.ini to disk
        // before the program starts and reads it.
        QDir().mkpath(QFileInfo(configFile).absolutePath());
        QSettings config(configFile, QSettings::IniFormat);
        // Every service address points at the local content server, at paths the program will
        // request.
        config.setValue(QStringLiteral("SERVICE/release_url"),
                        m_server->url(QStringLiteral("/mock/956/api/getLatestRelease")));
        config.setValue(QStringLiteral("SERVICE/resource_url"),
                        m_server->url(QStringLiteral("/cls/backyard/api/getResource")));
        config.setValue(QStringLiteral("SERVICE/log_url"), m_server->url(QStringLiteral("/haloscape/dataUpload")));
        config.setValue(QStringLiteral("SERVICE/oss_endpoint"), m_server->url(QString()));
        config.setValue(QStringLiteral("SETTING/remote_debugging_port"), 0);
    }
    // Start-up entry of an installation that has since moved.
    const QString autostart = configHome + QStringLiteral("/autostart/haloscape.desktop");
    // The entry starts a program at a path that does not exist. It is expected to be rewritten to
    // this installation later in the test.
    QVERIFY(writeFile(autostart, "[Desktop Entry]\nType=Application\nName=Haloscape\n"
                                 "Exec=\"/old/place/haloscape\"\nHidden=false\n"));
    // Snapshot of the prefix taken before the program runs; it is compared at the end.
    const QStringList prefixBefore = treeListing(m_prefix.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so a value inherited from the test's own environment plays no part; the update test
    // sets it on purpose.
    environment.remove(QStringLiteral("HALOSCAPE_CONFIG_DIR"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home);
    // The program's own output goes straight into the test log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started through the bin/ link, as a user's shell or menu would start it.
    program.start(m_prefix.filePath(QStringLiteral("bin/haloscape")), QStringList());
    // Starting may take up to 10 s.
    QVERIFY(program.waitForStarted(10000));

    // The page announces its start in the program's log, with its address.
    const QString logFile = stateHome + QStringLiteral("/Brenlo/Haloscape/log/haloscape.log");
    // Path where the program's cache must appear in the private cache folder.
    const QString cacheRoot = cacheHome + QStringLiteral("/Brenlo/Haloscape/haloscapecache");
    // Waits up to three minutes for the start line, but stops early if the program exits. The next
    // check then tells a crash apart from a slow start.
    QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(readFile(logFile)).contains(QStringLiteral("[player] START")) ||
                                  program.state() != QProcess::Running,
                              qPrintable(QString::fromUtf8(readFile(logFile))), 180000);
    QCOMPARE(program.state(), QProcess::Running);
    const QString log = QString::fromUtf8(readFile(logFile));
    const QRegularExpression startLine(QStringLiteral("page info (\\S+):\\d+: \\[player\\] START"));
    const QRegularExpressionMatch match = startLine.match(log);
    QVERIFY2(match.hasMatch(), qPrintable(log));
    // The player script must run from the private cache copy, not from the install directory.
    QCOMPARE(QUrl(match.captured(1)).toLocalFile(), cacheRoot + QStringLiteral("/player/dist/player.js"));
    // And the user sees it.
    QTRY_VERIFY_WITH_TIMEOUT(screenShowsBuiltinWallpaper(), 30000);

    // Settings and cache in the user's folders.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(configFile, QSettings::IniFormat).contains(QStringLiteral("SETTING/cache_dir")),
                             30000);
    // cache_dir must name the private cache folder under XDG_CACHE_HOME.
    QCOMPARE(QSettings(configFile, QSettings::IniFormat).value(QStringLiteral("SETTING/cache_dir")).toString(),
             cacheRoot);
    // The player page must have been copied into that cache folder.
    QVERIFY(QFileInfo::exists(cacheRoot + QStringLiteral("/player/dist/index.html")));

    // Reading the start-up state repairs the entry: it starts this installation.
    QTRY_COMPARE_WITH_TIMEOUT(desktopValue(autostart, QStringLiteral("Exec")),
                              QLatin1Char('"') + QFileInfo(installedProgram()).canonicalFilePath() + QLatin1Char('"'),
                              30000);

    ::kill(pid_t(program.processId()), SIGTERM);
    // The program must stop within 30 s of SIGTERM.
    QVERIFY(program.waitForFinished(30000));
    // Exit code 0 shows the program shut down cleanly on SIGTERM.
    QCOMPARE(program.exitCode(), 0);

    // Nothing was written beside the program.
    QCOMPARE(treeListing(m_prefix.path()), prefixBefore);
}

// Builds a signed package from this build and runs the updater of an older installation with a
// JSON argument naming the package, the program and a process id. It then checks that the page was
// replaced, the executable bits survived and one updated program is running.
void TestInstall::packageOfThisBuildUpdatesAnInstallation()
{
    // An older installation: a copy of this one whose page differs.
    const QString installation = m_user.filePath(QStringLiteral("older/haloscape"));
    QVERIFY(QDir().mkpath(QFileInfo(installation).absolutePath()));
    QProcess copy;
    // cp -a keeps file modes and links, so the copy is a faithful installation to update.
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), appDir(), installation});
    QVERIFY(copy.waitForFinished(60000) && copy.exitCode() == 0);
    // Only the page differs, so its content shows whether the update replaced files.
    QVERIFY(writeFile(installation + QStringLiteral("/player/index.html"), "older page"));

    // make-package.sh writes the signature next to this path as Haloscape-next.zip.sig, read
    // below.
    const QString package = m_user.filePath(QStringLiteral("update/Haloscape-next.zip"));
    QVERIFY(QDir().mkpath(QFileInfo(package).absolutePath()));
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    // The package is signed with the test secret key, and the matching public key goes to the
    // updater.
    make.start(QStringLiteral("bash"),
               {sourceDir() + QStringLiteral("/tools/updater/make-package.sh"), QStringLiteral("--sign"),
                testSecretKeyPath(), QStringLiteral(HALOSCAPE_BUILD_DIR), package});
    // Allows two minutes to build the package.
    QVERIFY(make.waitForFinished(120000) && make.exitCode() == 0);

    // Runs true to obtain the id of a process that has already exited, so the pid handed to the
    // updater names no live process of this test.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString program = installation + QStringLiteral("/haloscape");
    // The argument gives the package and its md5, the program path, the pid, the signature and the
    // public key to check it with, and a log folder.
    const QJsonObject argument{
        {QStringLiteral("pkg_dir"), package},
        {QStringLiteral("exe_dir"), program},
        {QStringLiteral("pid"), endedPid},
        {QStringLiteral("pkg_md5"), fileMd5(package)},
        // make-package.sh wrote the signature beside the package.
        {QStringLiteral("pkg_sign"), QString::fromLatin1(readFile(package + QStringLiteral(".sig"))).trimmed()},
        {QStringLiteral("sign_key"), testPublicKey()},
        {QStringLiteral("log_dir"), m_user.filePath(QStringLiteral("older-log"))}};
    // The program the updater starts gets folders of its own.
    QTemporaryDir configDir;
    // A private runtime folder for the program the updater starts.
    QTemporaryDir runtimeDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A private config folder for the program the updater starts.
    environment.insert(QStringLiteral("HALOSCAPE_CONFIG_DIR"), configDir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    QProcess updater;
    updater.setProcessEnvironment(environment);
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    // The whole JSON object is a single command-line argument in compact form.
    updater.start(installation + QStringLiteral("/updateProgram/Update"),
                  {QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact))});
    // Allows two minutes for the update.
    QVERIFY(updater.waitForFinished(120000));
    // The updater must report success.
    QCOMPARE(updater.exitCode(), 0);

    // After the update, the older copy's page must equal this build's installed page.
    QCOMPARE(readFile(installation + QStringLiteral("/player/index.html")),
             readFile(appDir() + QStringLiteral("/player/index.html")));
    // The replaced program must still be executable.
    QVERIFY(QFileInfo(program).isExecutable());
    // The replaced updater must still be executable.
    QVERIFY(QFileInfo(installation + QStringLiteral("/updateProgram/Update")).isExecutable());
    // The updated program is running; end it the way a logout would.
    QTRY_VERIFY_WITH_TIMEOUT(!runningCopies(program).isEmpty(), 30000);
    const QList<qint64> started = runningCopies(program);
    // Exactly one copy must be running; a second copy would fail here.
    QCOMPARE(started.size(), 1);
    ::kill(pid_t(started.first()), SIGTERM);
    // Waits until no process runs that executable any more.
    QTRY_VERIFY_WITH_TIMEOUT(runningCopies(program).isEmpty(), 30000);
}

// No GUI application object is needed, since all windows belong to the programs started as
// separate processes.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
