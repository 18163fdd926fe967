#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class PageBridge;
class QQuickWebEngineProfile;

// One wallpaper item's end of the host (QML type HaloscapeView): the screen
// the item is on, and what the program wants shown there. The QML side puts
// url into its WebEngineView, runs what scriptRequested carries, and tells
// loaded() when the page is in.
class HostView : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostView)
    Q_PROPERTY(QString screenName READ screenName WRITE setScreenName NOTIFY screenNameChanged)
    Q_PROPERTY(bool attached READ isAttached NOTIFY attachedChanged)
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(bool paused READ isPaused NOTIFY pausedChanged)
    Q_PROPERTY(QQuickWebEngineProfile *profile READ profile CONSTANT)
    Q_PROPERTY(QObject *bridge READ bridge CONSTANT)
    Q_PROPERTY(QString bridgeScript READ bridgeScript CONSTANT)
    Q_PROPERTY(bool hostsPages READ hostsPages CONSTANT)
public:
    explicit HostView(QObject *parent = nullptr);
    ~HostView() override;

    QString screenName() const { return m_screenName; }
    void setScreenName(const QString &name);
    // The program gave this item a window.
    bool isAttached() const { return m_windowId != 0; }
    bool isConnected() const;
    QUrl url() const { return m_url; }
    // Shown paused: its output is covered, or the program hid it.
    bool isPaused() const { return m_paused; }
    QQuickWebEngineProfile *profile() const;
    QObject *bridge() const;
    QString bridgeScript() const;
    // This process shows pages: plasmashell. The screen locker and other
    // viewers of the wallpaper only show its background.
    static bool hostsPages();

    // The page finished loading.
    Q_INVOKABLE void loaded(bool ok);

    // From PlasmaHost.
    int windowId() const { return m_windowId; }
    void attach(int windowId);
    void detach();
    void load(const QUrl &url);
    void publish(const QString &function, const QString &argument);
    void setPaused(bool paused);

signals:
    void screenNameChanged();
    void attachedChanged();
    void connectedChanged();
    void urlChanged();
    void pausedChanged();
    // JavaScript for the page.
    void scriptRequested(const QString &code);

private:
    QString m_screenName;
    QUrl m_url;
    PageBridge *m_bridge;
    int m_windowId = 0;
    bool m_paused = false;
    bool m_loading = false;
};
