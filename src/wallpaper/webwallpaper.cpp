#include "webwallpaper.h"

#include "browser/enginebootstrap.h"
#include "browser/playerinstaller.h"
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "mine/minelibrary.h"

#include <QChildEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QUrlQuery>
#include <QWebEngineView>

WebWallPaper::WebWallPaper(QScreen *screen)
    : WallPaper(screen)
{
}

WebWallPaper::~WebWallPaper()
{
    // The page goes before the view so the engine never sees a page
    // without its view.
    delete m_page;
    m_page = nullptr;
}

QUrl WebWallPaper::pageAddress(bool voiced)
{
    SettingConfig *config = SettingConfig::instance();
    const QString page = config->playerPath() + QStringLiteral("/dist/index.html");

    const QStringList parts = config->getCurResKey().split(QLatin1Char('_'));
    QString mode;
    QString value;
    MineWallpaper mine;
    bool isMine = false;
    if (parts.size() > 1) {
        mode = parts.at(0).toInt() == 1 ? QStringLiteral("game") : QStringLiteral("vesk");
        value = parts.at(1);
        if (parts.at(0).toInt() == MineLibrary::ResType) {
            // An own wallpaper that is gone (removed, or not in this cache)
            // leaves the built-in one.
            isMine = MineLibrary::instance()->find(value, &mine);
            mode = isMine ? QStringLiteral("mine") : QStringLiteral("vesk");
            if (!isMine)
                value = QStringLiteral("gray");
        }
    }

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("mode"), mode);
    query.addQueryItem(QStringLiteral("value"), value);
    query.addQueryItem(QStringLiteral("debug"), QStringLiteral("2"));
    query.addQueryItem(QStringLiteral("volume"), voiced ? QStringLiteral("100") : QStringLiteral("0"));
    if (isMine) {
        query.addQueryItem(QStringLiteral("kind"), MineWallpaper::kindName(mine.kind));
        query.addQueryItem(QStringLiteral("src"), mine.playerSource());
    }
    QUrl address = QUrl::fromLocalFile(page);
    address.setQuery(query);
    return address;
}

WebWallPaper::PlayReport WebWallPaper::classifyPageMessage(const QString &text)
{
    const QJsonDocument message = QJsonDocument::fromJson(text.toUtf8());
    if (!message.isObject())
        return PlayReport::NotPlay;
    const QJsonObject object = message.object();
    if (object.value(QLatin1String("type")).toString() != QLatin1String("PLAY"))
        return PlayReport::NotPlay;
    const QJsonObject data = object.value(QLatin1String("data")).toObject();
    const int playCount = data.value(QLatin1String("playCount")).toInt();
    const int limitCount = data.value(QLatin1String("limitCount")).toInt();
    return playCount >= limitCount ? PlayReport::LimitReached : PlayReport::BelowLimit;
}

void WebWallPaper::loadContent()
{
    PlayerInstaller::ensureInstalled();
    // Only the window that has the sound loads its page with it: every
    // other page would play aloud until its first volume event.
    loadAddress(pageAddress(pageVoiced()));
}

void WebWallPaper::loadAddress(const QUrl &address)
{
    if (!m_view) {
        m_view = new QWebEngineView(this);
        // Sized before the page is set, so the engine's first surface has
        // the window's size.
        m_view->setGeometry(rect());
        m_page = new WallpaperPage(m_view);
        m_page->setAudioMuted(!pageVoiced());
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_view->installEventFilter(this);
        m_view->show();
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
        connect(m_page, &QWebEnginePage::loadFinished, this, &WebWallPaper::onLoadFinished);
        connect(m_page, &WallpaperPage::pageMessage, this, &WebWallPaper::onPageMessage);
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                    if (status == QWebEnginePage::NormalTerminationStatus)
                        return;
                    m_loading = false;
                    setReady(false);
                    emit pageEnded();
                });
    }
    m_loading = true;
    m_page->load(address);
    if (m_paused)
        applyPause();
}

void WebWallPaper::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    applyPause();
}

void WebWallPaper::applyPause()
{
    if (!m_page)
        return;
    // Frozen needs an invisible page; waking goes the other way round.
    if (m_paused) {
        m_page->setVisible(false);
        m_page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    } else {
        m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
        m_page->setVisible(true);
    }
}

void WebWallPaper::setPageVoiced(bool voiced)
{
    WallPaper::setPageVoiced(voiced);
    // What plays inside a page the player does not control (an added page
    // or address) is silenced with the whole page.
    if (m_page)
        m_page->setAudioMuted(!voiced);
}

void WebWallPaper::publishToPage(const QString &argument, const QString &function)
{
    // Until the player has loaded there is nobody to call: the event would
    // only run into the previous document, so it is dropped.
    if (!m_page || m_loading)
        return;
    QString code = QStringLiteral("%1(%2)").arg(function, argument);
    code.remove(QLatin1Char('\n'));
    m_page->runJavaScript(code);
}

bool WebWallPaper::sharesFrames() const
{
    return EngineBootstrap::framesCanBeShared();
}

bool WebWallPaper::paintFrame(QPainter *painter)
{
    // The widget paints the image it rendered last; asking it for a new
    // rendering (grabFramebuffer) would start it over on every call.
    if (!m_frameWidget || !sharesFrames())
        return false;
    m_frameWidget->render(painter, QPoint(), QRegion(), QWidget::RenderFlags());
    return true;
}

bool WebWallPaper::eventFilter(QObject *watched, QEvent *event)
{
    // A child is added while it is still being made: it is known for what
    // it is once polished.
    if (watched == m_view && (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildRemoved))
        followFrameWidget();
    return WallPaper::eventFilter(watched, event);
}

void WebWallPaper::followFrameWidget()
{
    if (!m_view || !sharesFrames())
        return;
    QQuickWidget *widget = m_view->findChild<QQuickWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (widget == m_frameWidget)
        return;
    if (m_frameWidget)
        disconnect(m_frameWidget->quickWindow(), nullptr, this, nullptr);
    m_frameWidget = widget;
    // Rendered on this thread: the frame is in the widget's image when the
    // signal comes.
    if (widget)
        connect(widget->quickWindow(), &QQuickWindow::afterRendering, this, &WallPaper::frameShown);
}

void WebWallPaper::onLoadFinished(bool ok)
{
    m_loading = false;
    followFrameWidget();
    // A page that failed to load does not count as ready: the start event
    // waits until it loads.
    if (!ok)
        return;
    setReady(true);
    emit htmlLoadStatusChange(0, QString());
}

void WebWallPaper::onPageMessage(const QString &text)
{
    switch (classifyPageMessage(text)) {
    case PlayReport::LimitReached:
        setReady(true);
        emit htmlLoadStatusChange(1, text);
        break;
    case PlayReport::BelowLimit:
        setReady(false);
        break;
    case PlayReport::NotPlay:
        break;
    }
}

void WebWallPaper::paintEvent(QPaintEvent *event)
{
    event->accept();
    // Every frame of the page repaints what lies under the view; the view
    // paints all of its area itself, so only what it leaves free is filled.
    QRegion region = event->region();
    if (m_view && m_view->isVisible())
        region -= m_view->geometry();
    if (region.isEmpty())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRegion(region);
    // Transparent where the window has an alpha channel, black elsewhere.
    painter.fillRect(rect(), QColor(0, 0, 0, 0));
}

void WebWallPaper::resizeEvent(QResizeEvent *event)
{
    WallPaper::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(0, 0, event->size().width(), event->size().height());
}

#include "moc_webwallpaper.cpp"
