/*
 * Keeps one wallpaper item's state and its traffic with the program. The constructor registers the
 * item with the shared PlasmaHost and forwards the page's messages. PlasmaHost then drives it
 * through attach, load, publish, setPaused and detach, and loaded() reports back. Anything sent to
 * the program carries m_windowId, so it goes out only while attached; publish() stays silent from
 * a load() until loaded() clears m_loading.
 */
#include "hostview.h"

#include "browser/pagebridge.h"
#include "plasmahost.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QtWebEngine/QQuickWebEngineProfile>

HostView::HostView(QObject *parent)
    : QObject(parent)
    , m_bridge(new PageBridge(this))
{
    PlasmaHost *host = PlasmaHost::instance();
    host->addView(this);
    connect(host, &PlasmaHost::connectedChanged, this, &HostView::connectedChanged);
    // Page messages from an item the program has not given a window are dropped; the id tells the
    // program which window sent them.
    connect(m_bridge, &PageBridge::pageMessage, this, [this](const QString &text) {
        if (isAttached())
            PlasmaHost::instance()->send({{QStringLiteral("op"), QStringLiteral("message")},
                                          {QStringLiteral("id"), m_windowId},
                                          {QStringLiteral("text"), text}});
    });
}

HostView::~HostView()
{
    // Lets PlasmaHost hand this item's window to another item on the same screen.
    PlasmaHost::instance()->removeView(this);
}

void HostView::setScreenName(const QString &name)
{
    if (name == m_screenName)
        return;
    m_screenName = name;
    emit screenNameChanged();
    // PlasmaHost releases a window left on the old screen and reassigns every window without a
    // view, possibly to this item.
    PlasmaHost::instance()->viewMoved(this);
}

bool HostView::isConnected() const
{
    return PlasmaHost::instance()->isConnected();
}

QQuickWebEngineProfile *HostView::profile() const
{
    return PlasmaHost::instance()->profile();
}

QObject *HostView::bridge() const
{
    return m_bridge;
}

QString HostView::bridgeScript() const
{
    return PageBridge::injectedScript();
}

bool HostView::hostsPages()
{
    return QCoreApplication::applicationName() == QLatin1String("plasmashell");
}

void HostView::loaded(bool ok)
{
    // Clearing m_loading lets publish() reach the page again, whether or not the load succeeded.
    m_loading = false;
    if (isAttached())
        PlasmaHost::instance()->send({{QStringLiteral("op"), QStringLiteral("loaded")},
                                      {QStringLiteral("id"), m_windowId},
                                      {QStringLiteral("ok"), ok}});
}

void HostView::attach(int windowId)
{
    if (windowId == m_windowId)
        return;
    m_windowId = windowId;
    emit attachedChanged();
}

void HostView::detach()
{
    // Zero is the value isAttached() reads as unattached; emptying the url makes the QML view drop
    // the page and publish() ignore calls until the next load().
    m_windowId = 0;
    m_loading = false;
    if (!m_url.isEmpty()) {
        m_url = QUrl();
        emit urlChanged();
    }
    // A later assign() sets the pause state for the new window.
    setPaused(false);
    emit attachedChanged();
}

void HostView::load(const QUrl &url)
{
    // Only local player pages: the page is what runs with the media scheme.
    if (!url.isLocalFile()) {
        qWarning().noquote() << "Haloscape wallpaper: refused to load" << url.toString() << ": not a local page";
        return;
    }
    m_loading = true;
    m_url = url;
    // Also for the same address: the program asks for a fresh load then.
    emit urlChanged();
}

void HostView::publish(const QString &function, const QString &argument)
{
    // Until the player has loaded there is nobody to call.
    if (m_loading || m_url.isEmpty())
        return;
    // For example, function "f" and argument "{\"a\": 1}" give "f({\"a\": 1})"; newlines are
    // removed from the whole call, argument included.
    QString code = QStringLiteral("%1(%2)").arg(function, argument);
    code.remove(QLatin1Char('\n'));
    emit scriptRequested(code);
}

void HostView::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
}

#include "moc_hostview.cpp"
