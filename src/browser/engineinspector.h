#pragma once

#include "mine/mineinspector.h"

#include <QObject>
#include <QTimer>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// Judges and photographs the user's own wallpapers with the browser engine
// that will play them, in a page of its own that is never on screen: a
// video must give a frame from its first second (its codec is one the
// engine plays), a picture must decode; a page or address is rendered once
// and its look becomes the cover. The engine's own page runs in an
// in-memory profile without the page bridge and without sound.
class EngineInspector final : public QObject, public MineInspector
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineInspector)
public:
    // How long one look may take before it counts as failed.
    static constexpr int TimeoutMs = 30000;
    // How long a loaded page may draw before its picture is taken.
    static constexpr int SettleMs = 1500;
    static constexpr int PollMs = 100;

    explicit EngineInspector(QObject *parent = nullptr);
    ~EngineInspector() override;

    // One look at a time: a call while one runs waits for it.
    void inspect(const QUrl &url, MineWallpaper::Kind kind, Done done) override;

private:
    struct Request
    {
        QUrl url;
        MineWallpaper::Kind kind;
        Done done;
    };
    void ensurePage();
    void startNext();
    void pollMedia();
    void onLoadFinished(bool ok);
    void finish(const Result &result);

    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    QList<Request> m_requests;
    bool m_running = false;
    bool m_probeReady = false;
    // A blank page is loading after a rendered one; the next look waits for it.
    bool m_blanking = false;
    QTimer m_timeout;
    QTimer m_poll;
    QTimer m_settle;
};
