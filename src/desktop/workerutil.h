#pragma once

#include <QMap>
#include <QRect>
#include <QWindow>

#include <memory>

class DesktopEmbedder;
class QSocketNotifier;

// Puts top-level windows behind the desktop icons, takes them out again and
// answers whether a window is completely hidden by other windows. One
// instance per process; the window-system work is done by a backend (X11
// here, Win32 on Windows). Refusals and failures write fixed texts to stderr.
// Used from the GUI thread; RefreshWorker may also be called from a crash
// handler.
class WorkerWinManger final
{
public:
    // ShowWindow-style commands for SetWindowShown.
    enum ShowCommand : int {
        Hide = 0,
        ShowNormal = 1,
    };

    static WorkerWinManger *GetInstance();

    // The window wallpaper windows are parented to / stacked under.
    WId FindWorkerWindow();
    // 0 on success, 1 when refused or failed (the reason goes to stderr).
    // A refusal leaves the record as it was.
    int AddWindow(WId window);
    int RemoveWindow(WId window);
    // Detaches every recorded window that is visible.
    void RemoveAllWindows();
    void SetWindowShown(WId window, int showCommand);
    bool IsWindowShown(WId window);
    // Right and bottom are exclusive; coordinates of the window's parent.
    int MoveWindowTo(WId window, int left, int top, int right, int bottom);
    // Repaints the desktop and looks for the worker again.
    WId RefreshWorker();
    // True exactly when no pixel of rect (screen coordinates, every pixel of
    // the QRect including right() and bottom(); the window's own rectangle
    // when rect is empty) is visible. Never fails: undecidable means false.
    bool IsWindowCovered(WId window, const QRect &rect = QRect());

    // Puts every attached window that is shown back in its place when an
    // icon manager or the window manager started, quit or restarted under
    // it: under an icon window that lets it show through, just above an
    // opaque one, below every ordinary window. Returns DesktopIconsHidden().
    bool KeepPlaced();
    // True when a shown attached window hides the desktop icons: the icon
    // manager paints an opaque window, so the wallpaper lies above it.
    bool DesktopIconsHidden();

    // Windows attached by this object, mapped to their parent after attaching
    // (on X11 the worker they were put under).
    QMap<WId, WId> attachedWindows() const;

    ~WorkerWinManger();

private:
    WorkerWinManger();
    Q_DISABLE_COPY_MOVE(WorkerWinManger)

    // Detaches what is still attached and lets go of the window system while
    // the application still has its connection.
    static void destroyInstance();
    // The embedding over the window-system backend, made on first need; null
    // without a window system.
    DesktopEmbedder *embedder();

    std::unique_ptr<DesktopEmbedder> m_embedder;
    // Reads the backend's news of desktop changes as they come, so that they
    // do not pile up while nobody polls (the wallpaper hidden, say).
    std::unique_ptr<QSocketNotifier> m_changes;
};
