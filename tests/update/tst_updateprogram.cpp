/*
 * Exercises UpdateProgram's handling of update-check replies: whether it offers, refuses or
 * fetches a release, what its yes/no dialogs say, and what it downloads, verifies and reports.
 * DlgYesNo gets an answer provider that records each dialog's text, OK label and cancel visibility
 * in m_asked and answers from the m_answers queue, or 0 when that is empty, so no dialog blocks.
 * Each test gets a fresh TestEnv, settings pointing at the test public key and the local server's
 * upload endpoint, and a new UpdateProgram. release() writes a package under pkg/ and builds a
 * reply with its URL, MD5 and test signature. Results are read from signal spies, the server's
 * request and upload logs, and files in the update path.
 */
#include "contentserver.h"
#include "fixturefiles.h"
#include "testenv.h"
#include "testkeys.h"

#include "config/buildversion.h"
#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "download/errordefine.h"
#include "ui/dlgyesno.h"
#include "update/datacenter.h"
#include "update/updateprogram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Bound for waits on downloads and log uploads, some of them throttled to a few KB per second.
constexpr int WaitMs = 60000;

// Lower-case hex as toHex gives it, the form release() puts into package_md5.
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QJsonDocument json(const QJsonObject &object)
{
    return QJsonDocument(object);
}

// Dialog texts expected for an unsigned release, a failed signature check and an unwritable
// installation, compared verbatim.
const QString UnsignedText = QStringLiteral("检测到有最新版本，但更新包没有有效的签名，已拒绝安装。");
const QString BadSignatureText = QStringLiteral("更新包的签名校验失败，可能已被篡改，已拒绝安装。");
const QString NotWritableText = QStringLiteral(
    "检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。");
} // namespace

// The program updater with the dialog answers injected and the package
// downloaded from the local content service.
class TestUpdateProgram final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noUpdate_data();
    void noUpdate();
    void optionalDeclined();
    void mandatoryClosedQuits();
    void packageDownloadWithProgressAndMd5();
    void wrongMd5OffersRetry_data();
    void wrongMd5OffersRetry();
    void packageWithoutUsableMd5IsNotFetched();
    void badSignatureRefusesPackage_data();
    void badSignatureRefusesPackage();
    void unsignedReleaseIsNotFetched();
    void unwritableInstallationIsToldOncePerVersion();
    void updaterNoteIsToldAndRecorded_data();
    void updaterNoteIsToldAndRecorded();
    void otherGroupsDoNotMoveTheBar();
    void unknownTotalAndCancel();

private:
    // One dialog as the answer provider saw it: its text, the OK button's label, and whether
    // cancel was shown.
    struct Asked
    {
        QString text;
        QString ok;
        bool cancelVisible;
    };
    // Writes data as pkg/name under the served root and returns a reply offering version 2.0.1 of
    // it; MD5 and signature come from the same bytes, so tests break one of them on purpose, and
    // mandatoryClosedQuits passes type 2.
    QJsonObject release(const QString &name, const QByteArray &data, int type = 1)
    {
        writeFile(m_root.filePath(QStringLiteral("pkg/") + name), data);
        return {{"has_update", true},
                {"update_type", type},
                {"package_name", "Haloscape"},
                {"package_version", "2.0.1"},
                {"package_url", m_server->url(QStringLiteral("/pkg/") + name)},
                {"package_md5", md5(data)},
                {"package_signature", testSignature(data)}};
    }
    // The error records of that code the log service accepted.
    int records(int code)
    {
        // Each upload body is parsed as a JSON array of records, and a record counts when
        // uploadContent.error_code equals code, so two uploads of one matching record each give 2.
        int found = 0;
        for (const QJsonValue &upload : m_server->uploads()) {
            const QJsonArray sent =
                QJsonDocument::fromJson(upload.toObject().value("body").toString().toUtf8()).array();
            for (const QJsonValue &record : sent)
                found += record.toObject().value("uploadContent").toObject().value("error_code").toInt() == code;
        }
        return found;
    }

    QTemporaryDir m_root;
    std::unique_ptr<ContentServer> m_server;
    std::unique_ptr<TestEnv> m_env;
    // Recreated in init and destroyed first in cleanup.
    std::unique_ptr<UpdateProgram> m_updater;
    QList<Asked> m_asked;
    // Consumed front first: {1, 0} answers the first dialog with 1 and the second with 0, and any
    // later dialog also gets 0.
    QList<int> m_answers;
};

void TestUpdateProgram::initTestCase()
{
    m_server = std::make_unique<ContentServer>(m_root.path());
    QVERIFY(m_server->isRunning());
    // Installed once for the whole run; it captures this, and the two lists it uses are cleared
    // per test in init.
    DlgYesNo::setAnswerProvider([this](DlgYesNo &dialog) {
        m_asked.append({dialog.text(), dialog.okButton()->text(), !dialog.cancelButton()->isHidden()});
        return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
    });
}

void TestUpdateProgram::init()
{
    m_env = std::make_unique<TestEnv>();
    // The cache goes under the per-test environment, which cleanup removes.
    SettingConfig::instance()->setCacheDir(m_env->path(QStringLiteral("cache")));
    // Signatures from testSignature verify against this key unless a test swaps it.
    SettingConfig::instance()->setValue(Settings::PackagePublicKey, testPublicKey());
    // Error records are uploaded to the local server, where records() reads them.
    SettingConfig::instance()->setValue(Settings::LogUrl, m_server->url(QStringLiteral("/haloscape/dataUpload")));
    // Starts each test as a timer check; tests set true for a user-requested check, which changes
    // what the updater says.
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, false);
    DataCenter::resetForTests();
    m_updater = std::make_unique<UpdateProgram>();
    m_asked.clear();
    m_answers.clear();
}

void TestUpdateProgram::cleanup()
{
    m_updater.reset();
    // Clears any writability probe a test installed.
    UpdateProgram::setWritableProbe({});
    DownloadManager::instance()->removeAll();
    QVERIFY(m_server->clearUploads());
    QVERIFY(m_server->clearFaults());
    QVERIFY(m_server->clearRequests());
    DataCenter::resetForTests();
    m_env.reset();
}

void TestUpdateProgram::noUpdate_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("userCheck");
    // false, a missing key and the text "yes" all mean no update, unlike the text "true" in
    // optionalDeclined.
    QTest::newRow("false, timer check") << QJsonObject{{"has_update", false}} << false;
    QTest::newRow("false, user check") << QJsonObject{{"has_update", false}} << true;
    QTest::newRow("missing, user check") << QJsonObject{} << true;
    QTest::newRow("text \"yes\"") << QJsonObject{{"has_update", "yes"}} << false;
    // A reply served as a plain file offers its release to every version,
    // the one it installed included.
    const QJsonObject offer{{"has_update", true},
                            {"package_url", "http://127.0.0.1:1/p.zip"},
                            {"package_md5", "0123456789abcdef0123456789abcdef"}};
    // The same build version, or an older one, is not offered either, whatever has_update says.
    QJsonObject same = offer;
    same.insert("package_version", BuildVersion::text());
    QJsonObject older = offer;
    older.insert("package_version", "0.9");
    QTest::newRow("this very version") << same << false;
    QTest::newRow("an older version") << older << true;
}

void TestUpdateProgram::noUpdate()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, userCheck);
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, userCheck);
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    // Relayed by the data center, as in the program.
    DataCenter::instance()->onProgramUpdateInfoReply(json(reply));
    // Exactly one false selection reply; only a user check shows the up-to-date dialog, and
    // without cancel.
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.first().first().toBool(), false);
    QCOMPARE(m_asked.size(), userCheck ? 1 : 0);
    if (userCheck) {
        QCOMPARE(m_asked.first().text, QStringLiteral("当前已是最新版本"));
        QVERIFY(!m_asked.first().cancelVisible);
    }
}

void TestUpdateProgram::optionalDeclined()
{
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    QJsonObject reply = release("Setup_2.0.1.zip", "package");
    reply.insert("has_update", "true"); // the text counts as well
    // m_answers is empty, so the provider answers 0 and the offer is declined.
    m_updater->onCheckProgramUpdate(json(reply));
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().text, QStringLiteral("检测到有最新版本，是否进行更新。"));
    QCOMPARE(m_asked.first().ok, QStringLiteral("更新"));
    QVERIFY(m_asked.first().cancelVisible);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.first().first().toBool(), false);
    // Declining records the offered version.
    QVERIFY(SettingConfig::instance()->isUpdateDeclined("2.0.1"));

    // Asked again at the next check.
    m_updater->onCheckProgramUpdate(json(reply));
    QCOMPARE(m_asked.size(), 2);
    QVERIFY(SettingConfig::instance()->isUpdateDeclined("2.0.1"));
    // Declining never starts a download, so the server saw no request.
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateProgram::mandatoryClosedQuits()
{
    QSignalSpy quit(m_updater.get(), &UpdateProgram::quitApp);
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    // update_type 2 shows the offer without cancel; answering 0 then emits quitApp instead of any
    // selection reply.
    m_updater->onCheckProgramUpdate(json(release("Setup.zip", "package", 2)));
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().text, QStringLiteral("检测到有最新版本，请进行更新。"));
    QVERIFY(!m_asked.first().cancelVisible);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(selection.count(), 0);
    // A closed mandatory offer is not recorded as declined.
    QVERIFY(!SettingConfig::instance()->isUpdateDeclined("2.0.1"));
}

void TestUpdateProgram::packageDownloadWithProgressAndMd5()
{
    // 300 KiB of seeded bytes, throttled to 400 kbps so the progress bar gets several updates.
    const QByteArray package = pseudoRandomBytes(300 * 1024, 7);
    QVERIFY(m_server->setFault("/pkg/Setup_1.2.zip", {{"rate_kbps", 400}}));
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    QSignalSpy unzip(m_updater.get(), &UpdateProgram::doUnzip);
    QList<int> values;
    connect(m_updater->progressDialog().progressBar(), &QProgressBar::valueChanged, this,
            [&values](int value) { values << value; });
    // Accept the offer.
    m_answers = {1};
    m_updater->onCheckProgramUpdate(json(release("Setup_1.2.zip", package)));
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.first().first().toBool(), true);
    QVERIFY(m_updater->progressDialog().isVisible());

    // doUnzip carries the package's file name once the download finished and its MD5 matched.
    QTRY_COMPARE_WITH_TIMEOUT(unzip.count(), 1, WaitMs);
    QCOMPARE(unzip.first().first().toString(), QStringLiteral("Setup_1.2.zip"));
    QCOMPARE(fileMd5(SettingConfig::instance()->updatePath("Setup_1.2.zip")), md5(package));
    QVERIFY(!m_updater->progressDialog().isVisible());
    // The bar moved through values between 0 and 100 along the way.
    QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
    // From the second value on, the bar never goes backwards; the first value is left out of the
    // order check.
    QVERIFY(std::is_sorted(values.begin() + 1, values.end()));
    QVERIFY(values.last() <= 100);
}

void TestUpdateProgram::wrongMd5OffersRetry_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("retry") << 1;
    QTest::newRow("give up") << 0;
}

void TestUpdateProgram::wrongMd5OffersRetry()
{
    QFETCH(int, answer);
    QJsonObject reply = release("Setup.zip", "the real package");
    // The MD5 of other bytes, so every downloaded copy fails the check.
    reply.insert("package_md5", md5("another package"));
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    QSignalSpy unzip(m_updater.get(), &UpdateProgram::doUnzip);
    // Update; then the retry answer; then give up.
    m_answers = {1, answer, 0};
    m_updater->onCheckProgramUpdate(json(reply));
    // Retry gives three dialogs and three replies (offer, mismatch, mismatch again); give up gives
    // two of each.
    QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), answer ? 3 : 2, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(selection.count(), answer ? 3 : 2, WaitMs);
    QCOMPARE(m_asked.at(1).text, QStringLiteral("文件校验错误"));
    QCOMPARE(m_asked.at(1).ok, QStringLiteral("重试"));
    QCOMPARE(selection.last().first().toBool(), false);
    QCOMPARE(unzip.count(), 0);
    // A file that fails the check is not kept in the update path.
    QVERIFY(!QFile::exists(SettingConfig::instance()->updatePath("Setup.zip")));
}

void TestUpdateProgram::packageWithoutUsableMd5IsNotFetched()
{
    QJsonObject reply = release("Setup.zip", "package");
    // An empty MD5 stops the release before any dialog or download, with a warning logged.
    reply.insert("package_md5", "");
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, false);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a usable package_md5"));
    m_updater->onCheckProgramUpdate(json(reply));
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.first().first().toBool(), false);
    QVERIFY(m_asked.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateProgram::badSignatureRefusesPackage_data()
{
    QTest::addColumn<bool>("otherKey");
    QTest::newRow("signature of another package") << false;
    QTest::newRow("signed, but with another key") << true;
}

void TestUpdateProgram::badSignatureRefusesPackage()
{
    QFETCH(bool, otherKey);
    QJsonObject reply = release("Setup_2.0.1.zip", "the package");
    // Either the configured key no longer matches the signer, or the signature belongs to other
    // bytes; both must be refused.
    if (otherKey)
        SettingConfig::instance()->setValue(Settings::PackagePublicKey, otherPublicKey());
    else
        reply.insert("package_signature", testSignature(QByteArray("another package")));
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    QSignalSpy unzip(m_updater.get(), &UpdateProgram::doUnzip);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("update package Setup_2.0.1.zip of version 2.0.1 refused"));
    m_answers = {1};
    m_updater->onCheckProgramUpdate(json(reply));

    // Downloaded (its MD5 is right), then refused: the updater never starts.
    QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 2, WaitMs);
    QCOMPARE(m_asked.at(1).text, BadSignatureText);
    QVERIFY(!m_asked.at(1).cancelVisible);
    QCOMPARE(unzip.count(), 0);
    // One reply on accepting and a false one after the refusal.
    QCOMPARE(selection.count(), 2);
    QCOMPARE(selection.last().first().toBool(), false);
    QVERIFY(!QFile::exists(SettingConfig::instance()->updatePath("Setup_2.0.1.zip")));
    // The refusal is also uploaded as one SETUP_SIGNATURE_ERROR record.
    QTRY_COMPARE_WITH_TIMEOUT(records(ErrorDefine::SETUP_SIGNATURE_ERROR), 1, WaitMs);
}

void TestUpdateProgram::unsignedReleaseIsNotFetched()
{
    QJsonObject reply = release("Setup_2.0.1.zip", "the package");
    // With no signature the release is refused before any download, and the refusal is shown.
    reply.remove("package_signature");
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("carries no valid package_signature"));
    m_updater->onCheckProgramUpdate(json(reply));
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().text, UnsignedText);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.first().first().toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(records(ErrorDefine::SETUP_SIGNATURE_ERROR), 1, WaitMs);

    // The hourly check does not say it again; a check the user asks for does.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("carries no valid package_signature"));
    m_updater->onCheckProgramUpdate(json(reply));
    QCOMPARE(m_asked.size(), 1);
    SettingConfig::instance()->setValue(Settings::IsUserUpdate, true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("carries no valid package_signature"));
    m_updater->onCheckProgramUpdate(json(reply));
    QCOMPARE(m_asked.size(), 2);
    // Three checks give three false replies but only two dialogs.
    QCOMPARE(selection.count(), 3);
    for (const QVariantList &reply : selection)
        QCOMPARE(reply.first().toBool(), false);
    // No request ever reached the package path.
    for (const QJsonValue &request : m_server->requests())
        QVERIFY(!request.toObject().value("path").toString().startsWith("/pkg/"));
}

void TestUpdateProgram::unwritableInstallationIsToldOncePerVersion()
{
    QStringList probed;
    // Reports every directory as unwritable and records each directory it is asked about.
    UpdateProgram::setWritableProbe([&probed](const QString &dir) {
        probed << dir;
        return false;
    });
    QSignalSpy selection(m_updater.get(), &UpdateProgram::programVerUpdateSelReply);
    const QJsonObject reply = release("Setup_2.0.1.zip", "package");
    // Accepting would only start the old program again: not offered.
    for (int check = 0; check < 2; ++check) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written by this user"));
        m_updater->onCheckProgramUpdate(json(reply));
    }
    // Probed once per check, each time on the installation directory.
    QCOMPARE(probed, (QStringList{UpdateProgram::installationDir(), UpdateProgram::installationDir()}));
    // Two checks of the same version show one dialog.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().text, NotWritableText);
    QCOMPARE(selection.count(), 2);
    QCOMPARE(selection.last().first().toBool(), false);

    // A newer version is said again, once.
    QJsonObject newer = reply;
    newer.insert("package_version", "2.0.2");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written by this user"));
    m_updater->onCheckProgramUpdate(json(newer));
    QCOMPARE(m_asked.size(), 2);
    // Nothing was downloaded for any version.
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateProgram::updaterNoteIsToldAndRecorded_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // The note's failure field selects the dialog text and the uploaded code: signature gives
    // SETUP_SIGNATURE_ERROR, the other two SETUP_UPDATE_ERROR.
    QTest::newRow("signature") << "signature" << BadSignatureText << int(ErrorDefine::SETUP_SIGNATURE_ERROR);
    QTest::newRow("not writable")
        << "not_writable"
        << QStringLiteral("当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。")
        << int(ErrorDefine::SETUP_UPDATE_ERROR);
    QTest::newRow("install failed") << "install"
                                    << QStringLiteral("更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。")
                                    << int(ErrorDefine::SETUP_UPDATE_ERROR);
}

void TestUpdateProgram::updaterNoteIsToldAndRecorded()
{
    QFETCH(QString, failure);
    QFETCH(QString, text);
    QFETCH(int, code);
    // With no note file, nothing is reported and false comes back.
    QVERIFY(!m_updater->reportUpdaterNote());
    // A JSON note with an exit code, the failure kind and a detail string.
    QVERIFY(writeFile(UpdateProgram::updaterNotePath(),
                      QJsonDocument(QJsonObject{{"exit_code", 3}, {"failure", failure}, {"detail", "why"}}).toJson()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the updater did not install the update"));
    QVERIFY(m_updater->reportUpdaterNote());
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().text, text);
    // The failure is also uploaded once with its code.
    QTRY_COMPARE_WITH_TIMEOUT(records(code), 1, WaitMs);
    // Said once: the note is gone.
    QVERIFY(!QFile::exists(UpdateProgram::updaterNotePath()));
    QVERIFY(!m_updater->reportUpdaterNote());
}

void TestUpdateProgram::otherGroupsDoNotMoveTheBar()
{
    m_updater->progressDialog().setProgressValue(10);
    // Progress for a group other than the updater's own is ignored, leaving the bar at 10.
    m_updater->onDownloadProgressUpdate(50, 100, m_updater->groupId() + 100);
    QCOMPARE(m_updater->progressDialog().progressBar()->value(), 10);
}

void TestUpdateProgram::unknownTotalAndCancel()
{
    // A package that trickles in: the dialog is up while it downloads.
    const QByteArray package = pseudoRandomBytes(400 * 1024, 9);
    // At 20 kbps the 400 KiB package keeps downloading through the dialog and cancel steps.
    QVERIFY(m_server->setFault("/pkg/Slow.zip", {{"rate_kbps", 20}}));
    QSignalSpy unzip(m_updater.get(), &UpdateProgram::doUnzip);
    m_answers = {1};
    m_updater->onCheckProgramUpdate(json(release("Slow.zip", package)));
    // A positive group id shows that a download group was started for the package.
    QVERIFY(m_updater->groupId() > 0);
    QProgressBar *bar = m_updater->progressDialog().progressBar();

    // A total of 0: a busy bar; a known total: percent again.
    m_updater->onDownloadProgressUpdate(5, 0, m_updater->groupId());
    // A total of 0 gives maximum 0, which QProgressBar shows as a busy bar.
    QCOMPARE(bar->maximum(), 0);
    m_updater->onDownloadProgressUpdate(50, 200, m_updater->groupId());
    QCOMPARE(bar->maximum(), 100);
    // 50 of 200 gives 25 percent.
    QCOMPARE(bar->value(), 25);

    // Cancel hides the dialog and pauses; the partial file stays.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SettingConfig::instance()->updatePath("Slow.zip_tmp")).size() > 0, WaitMs);
    QTest::mouseClick(m_updater->progressDialog().cancelButton(), Qt::LeftButton);
    QVERIFY(!m_updater->progressDialog().isVisible());
    const qint64 partial = QFileInfo(SettingConfig::instance()->updatePath("Slow.zip_tmp")).size();
    // Partial means non-empty and shorter than the whole package.
    QVERIFY(partial > 0 && partial < package.size());
    QCOMPARE(unzip.count(), 0);
}

// A full application object, as the dialogs and the progress bar are widgets.
QTEST_MAIN(TestUpdateProgram)
#include "tst_updateprogram.moc"
