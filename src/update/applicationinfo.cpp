/*
 * Sends the two update checks to the content service and turns each reply into a signal. Each
 * request goes through send, which creates its HttpRequestApi on first use, sets the JSON content
 * type and the query from requestUrl, and routes the answer to onProgramReply or onResourceReply
 * through a member-function pointer. A failed reply reissues the same request until the shared
 * counter reaches MaxRetries; then the counter resets and, after a time-out of a user-started
 * check, the user is asked. A release check that returns bad JSON or gives up without asking the
 * user goes on to the resource check. Good documents reach DataCenter through the connections made
 * in the constructor.
 */
#include "applicationinfo.h"

#include "config/buildversion.h"
#include "config/settingconfig.h"
#include "download/errordefine.h"
#include "report/reporter.h"
#include "ui/dlgyesno.h"
#include "update/datacenter.h"
#include "net/httprequestapi.h"

#include <QDebug>
#include <QJsonObject>
#include <QMap>
#include <QUrlQuery>

namespace {
// Failures since the last give-up, shared by every client object.
int s_programRetryCount = 0;
int s_resourceRetryCount = 0;

// Where the error records say they come from.
const QString SourcePath = QStringLiteral("..\\src\\update\\applicationInfo");
} // namespace

ApplicationInfo::ApplicationInfo(QObject *parent)
    : QObject(parent)
{
    // Every ApplicationInfo object feeds the one shared DataCenter through these two connections.
    connect(this, &ApplicationInfo::programVerInfoReply, DataCenter::instance(), &DataCenter::onProgramUpdateInfoReply);
    connect(this, &ApplicationInfo::resourceInfoReply, DataCenter::instance(), &DataCenter::onResInfoReply);
}

ApplicationInfo::~ApplicationInfo() = default;

QUrl ApplicationInfo::requestUrl(const QString &base)
{
    QUrl url(base);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app_id"), SettingConfig::instance()->value(Settings::AppId));
    query.addQueryItem(QStringLiteral("is_preview"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("version"), BuildVersion::text());
    url.setQuery(query);
    return url;
}

void ApplicationInfo::setRequestTimeout(int msec)
{
    // Kept for requests that api() creates later, and applied at once to any already created.
    m_timeoutMs = msec;
    for (HttpRequestApi *request : {programApi, resourceApi}) {
        if (request)
            request->setTimeoutInterval(msec);
    }
}

int ApplicationInfo::programRetryCount()
{
    return s_programRetryCount;
}

int ApplicationInfo::resourceRetryCount()
{
    return s_resourceRetryCount;
}

void ApplicationInfo::resetRetryCounts()
{
    s_programRetryCount = 0;
    s_resourceRetryCount = 0;
}

// slot refers to programApi or resourceApi, so the member itself is filled on first use; each
// request kind keeps one HttpRequestApi, parented to this object.
HttpRequestApi *ApplicationInfo::api(HttpRequestApi *&slot)
{
    if (!slot) {
        slot = new HttpRequestApi(this);
        if (m_timeoutMs > 0)
            slot->setTimeoutInterval(m_timeoutMs);
    }
    return slot;
}

void ApplicationInfo::send(HttpRequestApi *&slot, const QString &base,
                           void (ApplicationInfo::*handler)(bool, QByteArray, QString, int))
{
    HttpRequestApi *request = api(slot);
    request->setRawHeader("content-type", "application/json");
    const QUrl url = requestUrl(base);
    qDebug().noquote() << "service request:" << url.toString();
    // The handler runs as a member of this object, with the body and error text moved into it.
    request->get(url.toString(), [this, handler](bool replied, QByteArray body, QString errorText, int status) {
        (this->*handler)(replied, std::move(body), std::move(errorText), status);
    });
}

void ApplicationInfo::requestProgramVerInfo()
{
    send(programApi, SettingConfig::instance()->value(Settings::ReleaseUrl), &ApplicationInfo::onProgramReply);
}

void ApplicationInfo::requestResourceInfo()
{
    send(resourceApi, SettingConfig::instance()->value(Settings::ResourceUrl), &ApplicationInfo::onResourceReply);
}

bool ApplicationInfo::askRetry(const QString &text)
{
    DlgYesNo dialog;
    dialog.setTitleAndText(tr("提示"), text);
    dialog.setOkText(tr("重试"));
    // exec blocks in a local event loop until the dialog closes; only Accepted counts as a yes.
    return dialog.exec() == QDialog::Accepted;
}

void ApplicationInfo::logError(const QString &message, const QString &detail, int status, int errorCode, int line)
{
    // Example: message "A", detail "timeout" and status 504 give "A:timeout[504]".
    const QString text = QStringLiteral("%1:%2[%3]").arg(message, detail).arg(status);
    qWarning().noquote() << "service:" << text << "code" << errorCode << SourcePath << line;
    Reporter::instance()->reportLog(Reporter::Error, text, errorCode, SourcePath, line, {});
}

void ApplicationInfo::onResourceReply(bool replied, QByteArray body, QString errorText, int status)
{
    // Anything other than a delivered reply with status 200 counts as a failure and goes to the
    // retry path below.
    if (replied && status == 200) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            logError(QStringLiteral("资源更新请求返回数据格式异常"), QString::fromUtf8(body), 200,
                     ErrorDefine::UPDATE_RESOURCE_ERROR, __LINE__);
            emit resourceInfoQueryErr();
            return;
        }
        emit resourceInfoReply(document);
        return;
    }

    // With MaxRetries 5, the first five failures find the counter at 0 to 4 and each reissues the
    // request; the sixth finds 5 and gives up. Success does not reset the counter, so failures add
    // up across checks until a give-up.
    if (s_resourceRetryCount < MaxRetries) {
        requestResourceInfo();
        ++s_resourceRetryCount;
    } else {
        // Reset before asking, so a retry the user accepts starts a fresh round of five.
        s_resourceRetryCount = 0;
        if (status == HttpRequestApi::TimeoutStatus && SettingConfig::instance()->value(Settings::IsUserUpdate) &&
            askRetry(tr("资源更新请求超时，请检查网络后重试"))) {
            requestResourceInfo();
        }
        // Emitted after every give-up, also when the user chose to retry.
        emit resourceInfoQueryErr();
    }
    // Unlike the release check, every failed resource reply is logged, retries included.
    logError(QStringLiteral("资源更新请求失败"), errorText, status, ErrorDefine::UPDATE_RESOURCE_ERROR, __LINE__);
}

void ApplicationInfo::onProgramReply(bool replied, QByteArray body, QString errorText, int status)
{
    if (replied && status == 200) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            logError(QStringLiteral("程序更新请求返回数据格式异常"), QString::fromUtf8(body), 200,
                     ErrorDefine::UPDATE_PROGRAM_ERROR, __LINE__);
            // The resource check goes on without release information.
            requestResourceInfo();
            return;
        }
        const QJsonObject release = document.object();
        qInfo().noquote() << "release check:"
                          << (release.value(QLatin1String("has_update")).toBool()
                                  ? QStringLiteral("version %1 offered")
                                        .arg(release.value(QLatin1String("package_version")).toString())
                                  : QStringLiteral("no newer version"));
        // has_update and package_version are read only for the log line above; DataCenter receives
        // the whole document.
        emit programVerInfoReply(document);
        return;
    }

    if (s_programRetryCount < MaxRetries) {
        // Retries are not logged.
        requestProgramVerInfo();
        ++s_programRetryCount;
        return;
    }
    s_programRetryCount = 0;
    // Only a time-out of a user-started check asks the user; any other give-up goes straight on to
    // the resource check.
    if (status == HttpRequestApi::TimeoutStatus && SettingConfig::instance()->value(Settings::IsUserUpdate)) {
        // Declined: the user stops this check here.
        if (askRetry(tr("程序更新请求超时，请检查网络后重试")))
            requestProgramVerInfo();
    } else {
        requestResourceInfo();
    }
    logError(QStringLiteral("程序更新请求失败"), errorText, status, ErrorDefine::UPDATE_PROGRAM_ERROR, __LINE__);
}

#include "moc_applicationinfo.cpp"
