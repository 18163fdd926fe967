/*
 * Builds behaviour and error records as JSON and posts each as a signed JSON array through a
 * request helper of its own. Every open upload stays in m_uploads until its callback arrives. The
 * report calls may come from any thread; onOwnThread moves building and sending onto the
 * reporter's thread, which is where m_uploads, the retry timer and m_draining are used. Failures
 * that may pass are written to a RecordSpool file, and retrySpooled later sends its oldest batch,
 * with m_draining allowing one batch at a time. flush and the post routine close whatever is still
 * open through abandonAll.
 */
#include "reporter.h"

#include "config/buildversion.h"
#include "config/registrytool.h"
#include "config/settingconfig.h"
#include "net/httprequestapi.h"
#include "report/recordspool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkInterface>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {

const char *const LogVersion = "1.0.0";
const char *const ContentType = "application/json";
const char *const SpoolFileName = "unsent-records";
const char *const KeptForLater = " (kept to send again)";

// Set once by instance() and never reset, so the post routine can still reach the reporter.
Reporter *s_instance = nullptr;

// Returns the first non-loopback IPv4 address in the order Qt lists them, or an empty string when
// there is none.
QString localIpv4()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != loopback)
            return address.toString();
    }
    return QString();
}

// Rebuilt for every behaviour record, so addresses and screens are those at the moment of the
// report.
QJsonObject deviceInfo()
{
    const QString deviceId = RegistryTool::deviceUuid();
    QJsonObject info{
        {QStringLiteral("ip"), localIpv4()},
        {QStringLiteral("platform"), QStringLiteral("pc")},
        {QStringLiteral("systemInfo"), QSysInfo::prettyProductName()},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("deviceName"), QHostInfo::localHostName()},
        {QStringLiteral("deviceModel"), QStringLiteral("pc")},
        {QStringLiteral("registerCPS"), QStringLiteral("brenlo")},
        {QStringLiteral("cps"), QStringLiteral("brenlo")},
        {QStringLiteral("bundleId"), QStringLiteral("com.Brenlo.haloscape_pc")},
        {QStringLiteral("ost"), QSysInfo::productType()},
        {QStringLiteral("osv"), QSysInfo::productVersion()},
        {QStringLiteral("osb"), QSysInfo::kernelVersion()},
        {QStringLiteral("gameDeviceID"), RegistryTool::readSdkDeviceId()},
    };
    // A process without a GUI (the crash uploader) has no screens to tell.
    int primaryWidth = 0;
    int primaryHeight = 0;
    QJsonArray screens;
    // The cast fails for a plain QCoreApplication, where the screen functions must not be called;
    // sciX and sciY then stay 0 and scl is an empty array.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *primary = QGuiApplication::primaryScreen()) {
            primaryWidth = primary->geometry().width();
            primaryHeight = primary->geometry().height();
        }
        for (const QScreen *screen : QGuiApplication::screens()) {
            screens.append(QJsonObject{
                {QStringLiteral("w"), screen->geometry().width()},
                {QStringLiteral("h"), screen->geometry().height()},
                {QStringLiteral("dpr"), screen->devicePixelRatio()},
                {QStringLiteral("ori"), static_cast<int>(screen->orientation())},
            });
        }
    }
    info.insert(QStringLiteral("sciX"), primaryWidth);
    info.insert(QStringLiteral("sciY"), primaryHeight);
    info.insert(QStringLiteral("scn"), screens.size());
    info.insert(QStringLiteral("scl"), screens);
    return info;
}

} // namespace

Reporter *Reporter::instance()
{
    // The mutex makes two threads that call this first at the same moment create only one
    // reporter.
    static QMutex creation;
    QMutexLocker lock(&creation);
    if (!s_instance) {
        // Kept until the process ends; only its uploads go with the application.
        s_instance = new Reporter;
        // Moving the reporter to the application's thread makes onOwnThread queue work there.
        // Without an application object it stays on the thread that created it.
        if (QCoreApplication *app = QCoreApplication::instance())
            s_instance->moveToThread(app->thread());
    }
    return s_instance;
}

Reporter::Reporter()
    : m_spoolLimit(RecordSpool::DefaultMaxBytes)
    , m_retryTimer(this)
{
    // Single-shot: each timeout runs retrySpooled once, and a later start comes from spool() or
    // from a spooled upload that failed.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(RetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &Reporter::retrySpooled);
    // Uploads cannot outlive the application object's event loop: whatever is
    // still open when it goes is logged as unsent instead of vanishing.
    qAddPostRoutine([] {
        if (!s_instance)
            return;
        // Records queued from other threads are counted too.
        QCoreApplication::sendPostedEvents(s_instance, QEvent::MetaCall);
        s_instance->abandonAll("the application is closing");
        // Finished requests still waiting for their deferred delete.
        qDeleteAll(s_instance->findChildren<HttpRequestApi *>(QString(), Qt::FindDirectChildrenOnly));
    });
}

Reporter::~Reporter() = default;

QString Reporter::newMsgId()
{
    // Id128 gives 32 hex digits without braces or dashes, so no msgId can begin with the "spool:"
    // prefix used for batch keys.
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString Reporter::actionName(int actionId)
{
    switch (actionId) {
    case Register:
        return QStringLiteral("register");
    case Login:
        return QStringLiteral("login");
    case Logout:
        return QStringLiteral("logout");
    case Launch:
        return QStringLiteral("launch");
    default:
        return QString();
    }
}

QString Reporter::levelName(int level)
{
    switch (level) {
    case Info:
        return QStringLiteral("info");
    case Debug:
        return QStringLiteral("debug");
    case Warn:
        return QStringLiteral("warn");
    case Error:
        return QStringLiteral("error");
    case Fatal:
        return QStringLiteral("fatal");
    default:
        return QString();
    }
}

QByteArray Reporter::signature(const QByteArray &contentMd5, const QByteArray &date, const QByteArray &key)
{
    // The result is 40 lower-case hex characters. The key is hashed as the last line of the text,
    // so the value changes with the body's MD5, the date and the key alike.
    const QByteArray toSign = QByteArrayLiteral("POST\n") + contentMd5 + '\n' + ContentType + '\n' + date + '\n' +
                              SignatureMethod + '\n' + key;
    return QCryptographicHash::hash(toSign, QCryptographicHash::Sha1).toHex();
}

// eventTime is local time with milliseconds. The msgId put here is what the spool deduplicates on
// and what reportFinished names.
QJsonObject Reporter::header(const QString &msgId, int eventId, const char *eventName)
{
    return QJsonObject{
        {QStringLiteral("applicationId"), ApplicationId},
        {QStringLiteral("applicationName"), QString::fromLatin1(ApplicationName)},
        {QStringLiteral("eventId"), eventId},
        {QStringLiteral("eventName"), QString::fromLatin1(eventName)},
        {QStringLiteral("eventTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))},
        {QStringLiteral("msgId"), msgId},
    };
}

QJsonObject Reporter::buildBehaviorRecord(const QString &msgId, int actionId, const QMap<QString, QString> &body) const
{
    SettingConfig *config = SettingConfig::instance();
    // userId and accountId both carry this device UUID.
    const QString deviceId = RegistryTool::deviceUuid();

    QJsonObject cBody;
    for (auto it = body.cbegin(); it != body.cend(); ++it)
        cBody.insert(it.key(), it.value());

    const QJsonObject content{
        {QStringLiteral("deviceInfo"), deviceInfo()},
        {QStringLiteral("userInfo"),
         QJsonObject{
             {QStringLiteral("userId"), deviceId},
             {QStringLiteral("accountType"), 0},
             {QStringLiteral("accountId"), deviceId},
             {QStringLiteral("channelId"), 0},
         }},
        {QStringLiteral("versionInfo"),
         QJsonObject{
             {QStringLiteral("clientVersion"), BuildVersion::text()},
             {QStringLiteral("logVersion"), QString::fromLatin1(LogVersion)},
         }},
        {QStringLiteral("settingInfo"),
         QJsonObject{
             {QStringLiteral("showType"), config->value(Settings::ShowScreensType)},
             {QStringLiteral("autoRun"), RegistryTool::isAutoRun()},
             {QStringLiteral("curResType"), config->value(Settings::CurSelResType)},
             {QStringLiteral("curResId"), config->value(Settings::CurSelResId)},
             {QStringLiteral("lang"), config->value(Settings::CurLanguage)},
         }},
        {QStringLiteral("logInfo"),
         QJsonObject{
             {QStringLiteral("logTime"), QDateTime::currentSecsSinceEpoch()},
             {QStringLiteral("actionId"), actionId},
             {QStringLiteral("actionName"), actionName(actionId)},
             {QStringLiteral("cBody"), cBody},
         }},
    };
    QJsonObject record = header(msgId, BehaviorEventId, BehaviorEventName);
    record.insert(QStringLiteral("uploadContent"), content);
    return record;
}

QJsonObject Reporter::buildLogRecord(const QString &msgId, int level, const QString &message, int errorCode,
                                     const QString &file, int line, const QMap<QString, QString> &extra) const
{
    // With no stackTrace in extra, the value is "file:line" followed by a newline and an empty
    // third part, for example "a.cpp:12\n".
    const QString stackTraceKey = QStringLiteral("stackTrace");
    QJsonObject content{
        {QStringLiteral("deviceModel"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("deviceName"), QSysInfo::machineHostName()},
        {QStringLiteral("errorCode"), QStringLiteral("Default")},
        {QStringLiteral("error_code"), errorCode},
        {stackTraceKey, QStringLiteral("%1:%2\n%3").arg(file, QString::number(line), extra.value(stackTraceKey))},
        {QStringLiteral("exceptionSerialNum"), 0},
        {QStringLiteral("frame"), QString()},
        {QStringLiteral("guid"), msgId},
        {QStringLiteral("isRelease"), true},
        {QStringLiteral("logType"), levelName(level)},
        {QStringLiteral("message"), message},
        {QStringLiteral("operatingSystem"),
         QStringLiteral("%1 %2 %3")
             .arg(QSysInfo::productType(), QSysInfo::productVersion(), QSysInfo::kernelVersion())},
        {QStringLiteral("projectNick"), QString::fromLatin1(ApplicationName)},
        {QStringLiteral("serverName"), QString()},
        {QStringLiteral("time"), QDateTime::currentSecsSinceEpoch()},
        {QStringLiteral("userName"), RegistryTool::deviceUuid()},
        {QStringLiteral("userNick"), QString()},
        {QStringLiteral("user_id"), 0},
        {QStringLiteral("version"), BuildVersion::text()},
    };
    // Inserted after the fixed fields, so each key of extra replaces the field of the same name or
    // adds a new one.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        content.insert(it.key(), it.value());
    QJsonObject record = header(msgId, LogEventId, LogEventName);
    record.insert(QStringLiteral("uploadContent"), content);
    return record;
}

template <typename Fn>
void Reporter::onOwnThread(Fn fn)
{
    // On the reporter's thread fn runs at once, so the upload is posted before the report call
    // returns. Otherwise fn is queued, moving its captured copies to that thread.
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

QString Reporter::reportBehavior(int actionId, const QMap<QString, QString> &body)
{
    // The msgId is made on the caller's thread and returned before anything is sent, so the caller
    // can match it against reportFinished later.
    const QString msgId = newMsgId();
    onOwnThread([this, msgId, actionId, body] {
        send(msgId, QStringLiteral("%1 action %2").arg(QLatin1String(BehaviorEventName)).arg(actionId),
             buildBehaviorRecord(msgId, actionId, body));
    });
    return msgId;
}

QString Reporter::reportLog(int level, const QString &message, int errorCode, const QString &file, int line,
                            const QMap<QString, QString> &extra)
{
    const QString msgId = newMsgId();
    // Everything is captured by value, so message, file and extra stay valid after the caller
    // returns.
    onOwnThread([=] {
        send(msgId, QStringLiteral("%1 level %2 code %3").arg(QLatin1String(LogEventName)).arg(level).arg(errorCode),
             buildLogRecord(msgId, level, message, errorCode, file, line, extra));
    });
    return msgId;
}

namespace {
// What the log lines name for a record: its kind and action, or its level
// and code.
QString describe(const QJsonObject &record)
{
    // Spooled records carry no description, so one is rebuilt from the record. A spooled error
    // record names its level by logType text, for example "level error", where the live log line
    // said "level 3".
    const QJsonObject content = record.value(QStringLiteral("uploadContent")).toObject();
    if (record.value(QStringLiteral("eventId")).toInt() == Reporter::BehaviorEventId)
        return QStringLiteral("%1 action %2")
            .arg(QLatin1String(Reporter::BehaviorEventName))
            .arg(content.value(QStringLiteral("logInfo")).toObject().value(QStringLiteral("actionId")).toInt());
    return QStringLiteral("%1 level %2 code %3")
        .arg(QLatin1String(Reporter::LogEventName), content.value(QStringLiteral("logType")).toString())
        .arg(content.value(QStringLiteral("error_code")).toInt());
}

QStringList msgIdsOf(const QList<QJsonObject> &records)
{
    QStringList ids;
    for (const QJsonObject &record : records)
        ids.append(record.value(QStringLiteral("msgId")).toString());
    return ids;
}
} // namespace

QString Reporter::spoolPath()
{
    // Read on each call, so a changed log directory moves the spool with it.
    return QDir(SettingConfig::logDirectory()).filePath(QLatin1String(SpoolFileName));
}

int Reporter::spooledCount() const
{
    // The spool keeps no state in memory; each call builds a RecordSpool on the file at the
    // current limit.
    return RecordSpool(spoolPath(), m_spoolLimit).count();
}

void Reporter::setRetryIntervalForTests(int msec)
{
    // Zero or a negative value falls back to the default 60 s.
    m_baseRetryMs = msec > 0 ? msec : RetryIntervalMs;
    m_retryTimer.setInterval(m_baseRetryMs);
}

// Any other status, for example 400 or 404, counts as a refusal: such a live record is not
// spooled, and a spooled batch that gets one is removed.
bool Reporter::isPassingFailure(int status)
{
    // 0: no answer at all; 638: the request helper's time-out.
    return status == 0 || status == 638 || status == 408 || status == 429 || status >= 500;
}

void Reporter::send(const QString &msgId, const QString &description, const QJsonObject &record)
{
    // The log service is optional: without its address nothing leaves.
    if (SettingConfig::instance()->value(Settings::LogUrl).trimmed().isEmpty())
        return;
    // Without an application object there is no event loop to deliver the answer, so nothing is
    // posted.
    if (!QCoreApplication::instance()) {
        qWarning().noquote() << "report not sent, no application:" << description << "msgId:" << msgId;
        return;
    }
    // The record's msgId is also the upload's key, which lets the callback find it in m_uploads.
    post(msgId, Upload{description, nullptr, {record}, false});
}

void Reporter::post(const QString &key, Upload upload)
{
    QJsonArray array;
    for (const QJsonObject &record : qAsConst(upload.records))
        array.append(record);
    // The body is indented JSON of an array, even for a single record.
    const QByteArray body = QJsonDocument(array).toJson();
    // The date is local time as "yyyy-MM-dd hh:mm:ss"; the same bytes go into the Date header and
    // the signature, so they must stay one value.
    const QByteArray date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
    // Content-MD5 is sent as lower-case hex.
    const QByteArray contentMd5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    // The key is read at the moment of use and goes nowhere but the digest.
    const QByteArray signKey = SettingConfig::instance()->value(Settings::ReportSignKey).toUtf8();

    // Every upload has a request of its own, so a record sent while another
    // is on its way cannot take over that one's outcome.
    auto *api = new HttpRequestApi(this);
    // When m_timeoutMs is 0, the helper's own time-out applies.
    if (m_timeoutMs > 0)
        api->setTimeoutInterval(m_timeoutMs);
    api->setRawHeader("cms-signature", SignatureMethod);
    api->setRawHeader("Date", date);
    api->setRawHeader("Content-MD5", contentMd5);
    api->setRawHeader("Content-Type", ContentType);
    api->setRawHeader("Authorization", signature(contentMd5, date, signKey));
    upload.api = api;
    // The entry must exist before post(), since the callback looks it up by key and ignores
    // unknown keys.
    m_uploads.emplace(key, std::move(upload));

    api->post(SettingConfig::instance()->value(Settings::LogUrl), body,
              [this, key](bool replied, QByteArray response, QString errorText, int status) {
                  onUploadDone(key, response, errorText, replied, status);
              });
}

QString Reporter::spool(const QList<QJsonObject> &records)
{
    bool written = false;
    // Adding past the limit drops the oldest spooled records; each dropped msgId is logged below.
    const QStringList dropped = RecordSpool(spoolPath(), m_spoolLimit).add(records, &written);
    if (!written)
        return QStringLiteral(" (not kept: the spool %1 cannot be written)").arg(spoolPath());
    for (const QString &msgId : dropped)
        qWarning().noquote() << "report dropped from the full spool, oldest first: msgId:" << msgId;
    // Not while the application goes: the next start sends them.
    if (!QCoreApplication::closingDown() && !m_retryTimer.isActive())
        m_retryTimer.start();
    return QLatin1String(KeptForLater);
}

void Reporter::retrySpooled()
{
    // m_draining allows one spooled batch in flight at a time, so the same records are not posted
    // twice.
    if (m_draining || !QCoreApplication::instance())
        return;
    const QList<QJsonObject> records =
        RecordSpool(spoolPath(), m_spoolLimit).oldest(SpoolBatchRecords, SpoolBatchBytes);
    if (records.isEmpty()) {
        m_retryTimer.stop();
        return;
    }
    m_draining = true;
    // The "spool:" prefix keeps batch keys apart from record msgIds.
    post(QStringLiteral("spool:") + newMsgId(),
         Upload{QStringLiteral("%1 spooled record(s)").arg(records.size()), nullptr, records, true});
}

void Reporter::onUploadDone(const QString &msgId, const QByteArray &body, const QString &errorText, bool replied,
                            int status)
{
    // Only the first outcome counts: a reply after its time-out is dropped
    // with the request.
    const auto found = m_uploads.find(msgId);
    if (found == m_uploads.end())
        return;
    // Copied out because erase destroys the entry.
    const Upload upload = found->second;
    m_uploads.erase(found);
    // Called from inside the request's own signal: it goes once that returns.
    upload.api->deleteLater();

    // Only 200 counts as success; other 2xx statuses take the failure path.
    const bool success = status == 200;
    if (upload.fromSpool) {
        m_draining = false;
        const QStringList ids = msgIdsOf(upload.records);
        if (success || !isPassingFailure(status)) {
            // Taken, or refused for good (sending it again would not help).
            RecordSpool(spoolPath(), m_spoolLimit).remove(ids);
            for (const QJsonObject &record : upload.records) {
                const QString id = record.value(QStringLiteral("msgId")).toString();
                if (success)
                    qDebug().noquote() << "report success, statusCode:" << status << "record:" << describe(record)
                                       << "(from the spool) msgId:" << id;
                else
                    qWarning().noquote() << "report failed, error :" << errorText << "result:" << replied
                                         << "statusCode:" << status << "data:" << QString::fromUtf8(body)
                                         << "record:" << describe(record) << "(from the spool, dropped) msgId:" << id;
                emit reportFinished(id, success, status);
            }
            if (success) {
                m_retryTimer.setInterval(m_baseRetryMs);
                // After a success the next batch is posted at once. The drain goes on batch by
                // batch until oldest() returns nothing, which stops the timer.
                retrySpooled();
            }
            return;
        }
        // Each try that fails waits twice as long for the next, up to an hour.
        const int wait = m_retryTimer.interval();
        m_retryTimer.setInterval(static_cast<int>(qMin<qint64>(qint64(wait) * 2, MaxRetryIntervalMs)));
        qWarning().noquote() << "spooled records not sent, error :" << errorText << "statusCode:" << status << "("
                             << upload.description << "stay in the spool; next try in" << wait / 1000 << "s)";
        m_retryTimer.start(wait);
        return;
    }

    if (success) {
        qDebug().noquote() << "report success, statusCode:" << status << "data:" << QString::fromUtf8(body)
                           << "record:" << upload.description << "msgId:" << msgId;
        emit reportFinished(msgId, true, status);
        // A live success resets the retry interval, so the next spool retry waits the base time.
        m_retryTimer.setInterval(m_baseRetryMs);
        // The service answers again: what waited is sent now.
        if (!m_draining && RecordSpool(spoolPath(), m_spoolLimit).count() > 0)
            retrySpooled();
        return;
    }
    // Refused records are only logged, not kept; kept ends the msgId in the log line.
    const QString kept = isPassingFailure(status) ? spool(upload.records) : QString();
    qWarning().noquote() << "report failed, error :" << errorText << "result:" << replied << "statusCode:" << status
                         << "data:" << QString::fromUtf8(body) << "record:" << upload.description
                         << "msgId:" << msgId + kept;
    emit reportFinished(msgId, false, status);
}

bool Reporter::flush(int timeoutMs)
{
    // Records queued from other threads are sent first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // With nothing open, no event loop runs.
    if (m_uploads.empty())
        return true;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Quits only once m_uploads is empty. A success can post a spooled batch that is still open,
    // and the deadline then bounds the wait for it too.
    connect(this, &Reporter::reportFinished, &loop, [this, &loop] {
        if (m_uploads.empty())
            loop.quit();
    });
    deadline.start(timeoutMs);
    loop.exec();

    if (m_uploads.empty())
        return true;
    abandonAll("no answer in time");
    return false;
}

void Reporter::abandonAll(const char *why)
{
    std::map<QString, Upload> open;
    // Swapping first empties m_uploads before any request is deleted, so an outcome that still
    // arrives for these keys finds nothing.
    open.swap(m_uploads);
    // Cleared so that the next retrySpooled can post a batch again.
    m_draining = false;
    for (const auto &[msgId, upload] : open) {
        // Not inside the request's signal here, so it can go at once; that
        // aborts the request.
        delete upload.api;
        if (upload.fromSpool) {
            qWarning().noquote() << "spooled records not sent," << why << "(" << upload.description
                                 << "stay in the spool for the next start)";
            continue;
        }
        // Live records go to the spool; while the application is closing, spool() does not start
        // the retry timer.
        const QString kept = spool(upload.records);
        qWarning().noquote() << "report not sent," << why << "record:" << upload.description
                             << "msgId:" << msgId + kept;
        // Status 0 matches reportFinished's meaning of "never got an answer".
        emit reportFinished(msgId, false, 0);
    }
}
