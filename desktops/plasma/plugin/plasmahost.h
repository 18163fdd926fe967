#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>

#include <memory>

class HostChannel;
class HostView;
class QQuickWebEngineProfile;
class QWebEngineUrlRequestJob;

// The wallpaper host inside plasmashell: one connection per process to the
// running program, shared by the wallpaper items of every screen. It speaks
// the program's host protocol (see HostChannel): the program opens a window
// per output, and the item on that output shows it. It decides nothing: what
// plays, when a page pauses and which outputs are covered stay with the
// program. Without the program it tries again every few seconds; chosen
// while the program is not running, it starts it once.
class PlasmaHost final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlasmaHost)
public:
    static constexpr int RetryMs = 2000;

    static PlasmaHost *instance();
    ~PlasmaHost() override;

    bool isConnected() const;
    // The browser profile of the pages: in memory only, the media scheme
    // answered through the program.
    QQuickWebEngineProfile *profile();

    void addView(HostView *view);
    void removeView(HostView *view);
    // A view's screen changed: windows are matched again.
    void viewMoved(HostView *view);

    // From the views.
    void send(const QJsonObject &message);
    // A media request of a page: asked of the program, answered when it replies.
    void requestMedia(QWebEngineUrlRequestJob *job);

signals:
    void connectedChanged(bool connected);

private:
    struct Window
    {
        int id = 0;
        QString output;
        QRect geometry;
        QJsonObject load;
        bool shown = true;
        bool paused = false;
        QPointer<HostView> view;
    };

    PlasmaHost();
    void tryConnect();
    void onConnected();
    void onDisconnected();
    void onMessage(const QJsonObject &message);
    void onMediaAnswer(const QJsonObject &message);
    void assign(Window &window);
    void release(Window &window);
    HostView *viewFor(const Window &window) const;
    void startProgramOnce();

    std::unique_ptr<HostChannel> m_channel;
    QTimer m_retry;
    QList<QPointer<HostView>> m_views;
    QHash<int, Window> m_windows;
    QHash<int, QPointer<QWebEngineUrlRequestJob>> m_mediaJobs;
    int m_nextRequest = 1;
    QQuickWebEngineProfile *m_profile = nullptr;
    bool m_programStarted = false;
    bool m_connecting = false;
};
