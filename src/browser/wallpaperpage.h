#pragma once

#include <QWebEnginePage>

class PageBridge;
class QWebChannel;

// The page of one wallpaper window: it runs in the wallpapers' profile, gets
// the HaloscapeBridge before any of its own scripts run, plays media
// without a click, and writes its console to the debug log.
class WallpaperPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallpaperPage)
public:
    explicit WallpaperPage(QObject *parent = nullptr);
    ~WallpaperPage() override;

    PageBridge *bridge() const { return m_bridge; }

signals:
    // Text the page passed to HaloscapeBridge.publish.
    void pageMessage(const QString &text);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    QWebChannel *m_channel;
    PageBridge *m_bridge;
};
