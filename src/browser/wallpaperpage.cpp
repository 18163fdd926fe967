#include "wallpaperpage.h"

#include "browser/pagebridge.h"
#include "browser/wallpaperprofile.h"

#include <QDebug>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

WallpaperPage::WallpaperPage(QObject *parent)
    : QWebEnginePage(WallpaperProfile::profile(), parent)
    , m_channel(new QWebChannel(this))
    , m_bridge(new PageBridge(this))
{
    m_channel->registerObject(QString::fromLatin1(PageBridge::ChannelName), m_bridge);
    setWebChannel(m_channel, QWebEngineScript::MainWorld);
    connect(m_bridge, &PageBridge::pageMessage, this, &WallpaperPage::pageMessage);
    // Once its client is idle, the channel would wake this thread every
    // 50 ms for as long as the page lives, to send property updates; the
    // bridge has none, and blocking them stops that timer.
    connect(m_bridge, &PageBridge::clientWentIdle, m_channel, [this] { m_channel->setBlockUpdates(true); });
    // A renderer that crashed or was killed leaves the wallpaper still;
    // nothing else would tell.
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [](RenderProcessTerminationStatus status, int exitCode) {
                if (status != NormalTerminationStatus)
                    qWarning().noquote() << "page renderer ended abnormally, status" << int(status) << "exit code"
                                         << exitCode;
            });

    QWebEngineScript bridgeScript;
    bridgeScript.setName(QStringLiteral("HaloscapeBridge"));
    bridgeScript.setSourceCode(PageBridge::injectedScript());
    bridgeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridgeScript.setWorldId(QWebEngineScript::MainWorld);
    bridgeScript.setRunsOnSubFrames(false);
    scripts().insert(bridgeScript);

    setBackgroundColor(Qt::black);
    QWebEngineSettings *pageSettings = settings();
    pageSettings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The player reads its state file beside its folder.
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    pageSettings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    pageSettings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    pageSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}

WallpaperPage::~WallpaperPage() = default;

void WallpaperPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                             int lineNumber, const QString &sourceID)
{
    static const char *const levels[] = {"info", "warning", "error"};
    qDebug().noquote() << QStringLiteral("page %1 %2:%3:").arg(QLatin1String(levels[level]), sourceID).arg(lineNumber)
                       << message;
}

#include "moc_wallpaperpage.cpp"
