#pragma once

#include "wallpaper/wallpaper.h"

#include <QJsonObject>
#include <QPointer>
#include <QUrl>

// A wallpaper window whose page lives in the wallpaper host (Wayland
// sessions): the manager treats it like any other window, and it passes
// what the manager does on to the host, and what the page and the
// compositor report back. It has no native window of its own.
class HostedWallPaper final : public WallPaper
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostedWallPaper)
public:
    // With a source: a window in the host that shows the source's frames
    // and has no page of its own.
    explicit HostedWallPaper(QScreen *screen, HostedWallPaper *source = nullptr);
    ~HostedWallPaper() override;

    int hostId() const { return m_id; }

    // The host hands out a page's frames to its other windows where it
    // draws in software, as this process would.
    bool sharesFrames() const override;
    WallPaper *frameSource() const override { return m_source; }
    WallPaper *createMirror(QScreen *screen) override;

    void loadContent() override;
    void publishToPage(const QString &argument, const QString &function) override;
    bool attachToDesktop() override { return true; }
    bool detachFromDesktop() override { return true; }
    void showWallpaper() override;
    void hideWallpaper() override;
    bool isWallpaperVisible() const override { return m_shown; }
    void fitToScreen() override;
    // Covered while a maximised or full-screen window is on the output, as
    // GNOME Shell's extension or the compositor's window list says; without
    // either, while the compositor does not draw the host's window.
    bool isCovered(const QRect &area) const override;
    bool reportsOwnCoverage() const override { return true; }
    void setPaused(bool paused) override;
    bool isPaused() const { return m_paused; }
    bool isExposed() const { return m_exposed; }
    // The output's name as the compositor gives it (QScreen::name()).
    QString outputName() const;

    // From the link: a host connected (tell it everything), a message for
    // this window, the host went away.
    void replayToHost();
    void onHostMessage(const QJsonObject &message);
    void onHostLost();

private:
    QJsonObject message(const char *op) const;
    QJsonObject placeMessage(const char *op) const;
    void checkCoverage();

    int m_id;
    QPointer<HostedWallPaper> m_source;
    QUrl m_address;
    bool m_shown = true;
    bool m_paused = false;
    bool m_exposed = true;
    bool m_lastCovered = false;
};
