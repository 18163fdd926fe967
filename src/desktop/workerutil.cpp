/*
 * WorkerWinManger is a process-wide singleton that hands each call to a DesktopEmbedder built over
 * a platform backend: Win32 on Windows, X11 when built with it, none otherwise. embedder() builds
 * that embedder lazily, so a call made before the window system exists returns a failure value and
 * a later call can still succeed. RemoveAllWindows, RefreshWorker and attachedWindows read
 * m_embedder directly and never build it. When the backend offers a change descriptor, a socket
 * notifier drains it from the event loop. A post routine destroys the instance, detaching windows,
 * before the application shuts down.
 */
#include "desktop/workerutil.h"

#include "desktop/desktopbackend.h"
#include "desktop/desktopembedder.h"

#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>

#include <atomic>
#include <mutex>
#include <utility>

#ifdef Q_OS_WIN
#include "desktop/win32desktopbackend.h"
#elif defined(HALOSCAPE_X11)
#include "desktop/x11desktopbackend.h"
#include <QX11Info>
#endif

namespace {

// Double-checked locking: GetInstance reads this without the lock on its fast path, while creation
// and destroyInstance both hold g_instanceMutex.
std::atomic<WorkerWinManger *> g_instance{nullptr};
std::mutex g_instanceMutex;

DesktopWindow native(WId window)
{
    return static_cast<DesktopWindow>(window);
}

WId toWId(DesktopWindow window)
{
    return static_cast<WId>(window);
}

// Null means no window system, for example an X11 build running on another platform; embedder()
// then tries again on its next call.
std::unique_ptr<DesktopBackend> createBackend()
{
#ifdef Q_OS_WIN
    return std::make_unique<Win32DesktopBackend>();
#elif defined(HALOSCAPE_X11)
    if (!QX11Info::isPlatformX11() || !QX11Info::display())
        return nullptr;
    return std::make_unique<X11DesktopBackend>(QX11Info::display());
#else
    return nullptr;
#endif
}

} // namespace

WorkerWinManger *WorkerWinManger::GetInstance()
{
    WorkerWinManger *instance = g_instance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    // Relaxed is enough here because every writer holds the same mutex.
    instance = g_instance.load(std::memory_order_relaxed);
    if (!instance) {
        instance = new WorkerWinManger;
        g_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

void WorkerWinManger::destroyInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    // exchange clears the pointer first, so a second call deletes nullptr; a later GetInstance
    // builds a fresh instance.
    delete g_instance.exchange(nullptr);
}

WorkerWinManger::WorkerWinManger()
{
    embedder();
}

WorkerWinManger::~WorkerWinManger()
{
    RemoveAllWindows();
}

DesktopEmbedder *WorkerWinManger::embedder()
{
    // Made on first need rather than at construction only: the instance may
    // be created (by the crash handler, say) before the application has its
    // window-system connection.
    if (!m_embedder) {
        std::unique_ptr<DesktopBackend> backend = createBackend();
        if (backend) {
            m_embedder = std::make_unique<DesktopEmbedder>(std::move(backend));
            // A negative descriptor means the backend has no stream of changes to watch.
            const int changes = m_embedder->backend().changeDescriptor();
            if (changes >= 0) {
                m_changes = std::make_unique<QSocketNotifier>(changes, QSocketNotifier::Read);
                // A raw pointer is safe here because m_changes is declared after m_embedder and is
                // therefore destroyed first.
                DesktopEmbedder *desktop = m_embedder.get();
                QObject::connect(m_changes.get(), &QSocketNotifier::activated,
                                 [desktop] { desktop->backend().takeChanges(); });
            }
            // The X connection closes with the application: detach and let
            // go of it before that.
            qAddPostRoutine(&WorkerWinManger::destroyInstance);
        }
    }
    return m_embedder.get();
}

WId WorkerWinManger::FindWorkerWindow()
{
    DesktopEmbedder *desktop = embedder();
    return desktop ? toWId(desktop->findWorkerWindow()) : 0;
}

int WorkerWinManger::AddWindow(WId window)
{
    DesktopEmbedder *desktop = embedder();
    if (!desktop) {
        writeDesktopError("can't add this window\n");
        return 1;
    }
    return desktop->addWindow(native(window));
}

int WorkerWinManger::RemoveWindow(WId window)
{
    DesktopEmbedder *desktop = embedder();
    if (!desktop) {
        // The message differs only on whether a window id was given.
        writeDesktopError(window ? "already removed\n" : "can't del this window\n");
        return 1;
    }
    return desktop->removeWindow(native(window));
}

void WorkerWinManger::RemoveAllWindows()
{
    if (m_embedder)
        m_embedder->removeAllWindows();
}

void WorkerWinManger::SetWindowShown(WId window, int showCommand)
{
    if (DesktopEmbedder *desktop = embedder())
        desktop->setWindowShown(native(window), showCommand);
}

bool WorkerWinManger::IsWindowShown(WId window)
{
    DesktopEmbedder *desktop = embedder();
    return desktop && desktop->isWindowShown(native(window));
}

int WorkerWinManger::MoveWindowTo(WId window, int left, int top, int right, int bottom)
{
    DesktopEmbedder *desktop = embedder();
    // Returns 1 without a window system, the same failure code as AddWindow.
    return desktop ? desktop->moveWindowTo(native(window), DesktopRect{left, top, right, bottom}) : 1;
}

WId WorkerWinManger::RefreshWorker()
{
    // Nothing made here: this may run in a crash handler.
    return m_embedder ? toWId(m_embedder->refreshWorker()) : 0;
}

bool WorkerWinManger::IsWindowCovered(WId window, const QRect &rect)
{
    DesktopEmbedder *desktop = embedder();
    if (!window || !desktop)
        return false;
    DesktopRect area;
    // An empty rect leaves area default-constructed, which the backend takes as "use the window's
    // own rectangle". Example: QRect(10,20,100,50) becomes {10,20,110,70}.
    if (!rect.isEmpty()) {
        // QRect's right() and bottom() are the last pixel; the backend wants
        // the exclusive end, or the last row and column would go untested.
        area = DesktopRect{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    }
    return desktop->isWindowCovered(native(window), area);
}

bool WorkerWinManger::KeepPlaced()
{
    DesktopEmbedder *desktop = embedder();
    return desktop && desktop->keepPlaced();
}

bool WorkerWinManger::DesktopIconsHidden()
{
    DesktopEmbedder *desktop = embedder();
    return desktop && desktop->desktopIconsHidden();
}

QMap<WId, WId> WorkerWinManger::attachedWindows() const
{
    QMap<WId, WId> windows;
    // Keys are ordered by window id, and each value is the parent recorded at attach time.
    if (m_embedder) {
        for (const auto &entry : m_embedder->windows())
            windows.insert(toWId(entry.first), toWId(entry.second));
    }
    return windows;
}
