#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <unordered_map>

class HostChannel;
class QScreen;
class WebWallPaper;

// The wallpaper host: a process of its own that holds the wallpaper windows
// and their pages for the program (Wayland sessions), connected to it over
// a local socket (see HostChannel for the messages). It decides nothing
// itself: the program says which outputs get a window, what each page
// loads and receives, and when a page pauses. A window may have no page and
// show the frames of another window's page instead (the same wallpaper on
// every output, played once). How the windows are placed is
// set up before it starts (WallPaper::setWindowPreparer): on the background
// layer, or as plain toplevels that a desktop's extension places.
class WallpaperHost final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallpaperHost)
public:
    // A window counts as not shown once the compositor drew none of its
    // frames for this long.
    static constexpr int UnexposedForMs = 1000;

    explicit WallpaperHost(const QString &placement, QObject *parent = nullptr);
    ~WallpaperHost() override;

    // Connects to the program; false when nobody listens there.
    bool connectTo(const QString &serverName);

    // The screen an "open" names: by output name, else by geometry.
    static QScreen *findScreen(const QString &outputName, const QRect &geometry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The program went away (or said quit): the host ends.
    void finished();

private:
    struct Entry;
    void onMessage(const QJsonObject &message);
    void open(int id, const QJsonObject &message);
    void place(Entry &entry);
    void placeMirrorsOf(int pageId);
    void close(int id);
    void load(Entry &entry, const QJsonObject &message);
    void updatePause(Entry &entry);
    void reportExposure(Entry &entry);
    // Reads the catalogue again when the program wrote a new one.
    void refreshCatalogue();
    void onScreenAdded(QScreen *screen);
    void onScreenRemoved(QScreen *screen);

    QString m_placement;
    std::unique_ptr<HostChannel> m_channel;
    std::unordered_map<int, std::unique_ptr<Entry>> m_entries;
    QString m_modelFile;
    QDateTime m_modelTime;
};
