#include "tool/workerutil.h"

#include "tool/desktopbackend.h"

#include <QCoreApplication>
#include <QList>

#include <atomic>
#include <mutex>

#ifdef Q_OS_WIN
#include "tool/win32desktopbackend.h"
#else
#include "tool/x11desktopbackend.h"
#include <QX11Info>
#endif

namespace {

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

std::unique_ptr<DesktopBackend> createBackend()
{
#ifdef Q_OS_WIN
    return std::make_unique<Win32DesktopBackend>();
#else
    if (!QX11Info::isPlatformX11() || !QX11Info::display())
        return nullptr;
    return std::make_unique<X11DesktopBackend>(QX11Info::display());
#endif
}

} // namespace

WorkerWinManger *WorkerWinManger::GetInstance()
{
    WorkerWinManger *instance = g_instance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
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
    delete g_instance.exchange(nullptr);
}

WorkerWinManger::WorkerWinManger()
{
    backend();
}

WorkerWinManger::~WorkerWinManger()
{
    RemoveAllWindows();
}

DesktopBackend *WorkerWinManger::backend()
{
    // Made on first need rather than at construction only: the instance may
    // be created (by the crash handler, say) before the application has its
    // window-system connection.
    if (!m_backend) {
        m_backend = createBackend();
        if (m_backend) {
            m_worker = toWId(m_backend->findWorkerWindow());
            // The X connection closes with the application: detach and let
            // go of it before that.
            qAddPostRoutine(&WorkerWinManger::destroyInstance);
        }
    }
    return m_backend.get();
}

WId WorkerWinManger::FindWorkerWindow()
{
    DesktopBackend *desktop = backend();
    return desktop ? toWId(desktop->findWorkerWindow()) : 0;
}

int WorkerWinManger::AddWindow(WId window)
{
    DesktopBackend *desktop = backend();
    // Without a worker (the shell was not up when we looked) look again
    // rather than parent the window to nothing.
    if (desktop && !m_worker)
        m_worker = toWId(desktop->findWorkerWindow());
    if (!desktop || !m_worker || window == m_worker || desktop->isRefused(native(window))) {
        writeDesktopError("can't add this window\n");
        return 1;
    }
    if (desktop->isAttached(native(m_worker), native(window))) {
        writeDesktopError("already added\n");
        return 1;
    }
    DesktopWindow parent = 0;
    if (!desktop->attach(native(window), native(m_worker), &parent))
        return 1;
    m_windows.insert(window, toWId(parent));
    const DesktopWindow worker = desktop->findWorkerWindow();
    desktop->updateWindow(worker);
    m_worker = toWId(worker);
    return 0;
}

int WorkerWinManger::RemoveWindow(WId window)
{
    DesktopBackend *desktop = backend();
    const WId worker = m_worker;
    if (window == worker) {
        writeDesktopError("can't del this window\n");
        return 1;
    }
    if (!desktop || !m_windows.contains(window)) {
        writeDesktopError("already removed\n");
        return 1;
    }
    switch (desktop->detach(native(window), native(worker))) {
    case DesktopBackend::DetachResult::Failed:
        return 1;
    case DesktopBackend::DetachResult::Incomplete:
        m_windows.remove(window);
        return 1;
    case DesktopBackend::DetachResult::Done:
        break;
    }
    m_windows.remove(window);
    return 0;
}

void WorkerWinManger::RemoveAllWindows()
{
    // RemoveWindow edits the record, so walk a copy of its keys.
    const QList<WId> windows = m_windows.keys();
    for (WId window : windows) {
        if (IsWindowShown(window))
            RemoveWindow(window);
    }
}

void WorkerWinManger::SetWindowShown(WId window, int showCommand)
{
    DesktopBackend *desktop = backend();
    if (!desktop)
        return;
    desktop->showWindow(native(window), showCommand);
    desktop->updateWindow(desktop->findWorkerWindow());
}

bool WorkerWinManger::IsWindowShown(WId window)
{
    DesktopBackend *desktop = backend();
    return window && desktop && desktop->isWindowVisible(native(window));
}

int WorkerWinManger::MoveWindowTo(WId window, int left, int top, int right, int bottom)
{
    DesktopBackend *desktop = backend();
    if (!desktop || !desktop->moveWindow(native(window), DesktopRect{left, top, right, bottom}))
        return 1;
    desktop->updateWindow(desktop->findWorkerWindow());
    return 0;
}

WId WorkerWinManger::RefreshWorker()
{
    // No backend made here: this may run in a crash handler.
    if (!m_backend)
        return 0;
    // Repaint the worker we know first: that part needs no allocation and is
    // all a dying process really needs. Looking the worker up again reads
    // window properties.
    m_backend->updateWindow(native(m_worker));
    const DesktopWindow worker = m_backend->findWorkerWindow();
    if (toWId(worker) != m_worker)
        m_backend->updateWindow(worker);
    m_worker = toWId(worker);
    return m_worker;
}

bool WorkerWinManger::IsWindowCovered(WId window, const QRect &rect)
{
    DesktopBackend *desktop = backend();
    if (!window || !desktop)
        return false;
    DesktopRect area;
    if (!rect.isEmpty()) {
        // QRect's right() and bottom() are the last pixel; the backend wants
        // the exclusive end, or the last row and column would go untested.
        area = DesktopRect{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    }
    return desktop->isWindowCovered(native(window), area);
}

bool WorkerWinManger::KeepPlaced()
{
    DesktopBackend *desktop = backend();
    if (!desktop)
        return false;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        desktop->keepPlaced(native(it.key()));
    // An icon manager that restarted has a new window.
    m_worker = toWId(desktop->findWorkerWindow());
    return DesktopIconsHidden();
}

bool WorkerWinManger::DesktopIconsHidden()
{
    DesktopBackend *desktop = backend();
    if (!desktop || desktop->iconLayer() != DesktopBackend::IconLayer::Opaque)
        return false;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (desktop->isWindowVisible(native(it.key())))
            return true;
    }
    return false;
}

QMap<WId, WId> WorkerWinManger::attachedWindows() const
{
    return m_windows;
}
