/*
 * Keeps the record of attached windows over a DesktopBackend: each call checks the request against
 * the cached worker and the record, hands the window-system work to the backend, then repaints the
 * worker. The worker found at construction is cached in m_worker and looked up again after an
 * attach, in refreshWorker and in keepPlaced, since the icon layer's window can change. Only
 * addWindow inserts into m_windows, mapping each window to the parent that attach reported, and
 * only removeWindow erases from it.
 */
#include "desktop/desktopembedder.h"

#include <utility>
#include <vector>

DesktopEmbedder::DesktopEmbedder(std::unique_ptr<DesktopBackend> backend)
    : m_backend(std::move(backend))
{
    m_worker = m_backend->findWorkerWindow();
}

DesktopWindow DesktopEmbedder::findWorkerWindow()
{
    return m_backend->findWorkerWindow();
}

int DesktopEmbedder::addWindow(DesktopWindow window)
{
    // Without a worker (the shell was not up when we looked) look again
    // rather than parent the window to nothing.
    if (!m_worker)
        m_worker = m_backend->findWorkerWindow();
    // The worker can't go under itself. This is checked before isAttached, so a refusal writes one
    // text and leaves m_windows unchanged.
    if (!m_worker || window == m_worker || m_backend->isRefused(window)) {
        writeDesktopError("can't add this window\n");
        return 1;
    }
    if (m_backend->isAttached(m_worker, window)) {
        writeDesktopError("already added\n");
        return 1;
    }
    DesktopWindow parent = 0;
    if (!m_backend->attach(window, m_worker, &parent))
        return 1;
    // The parent is recorded only after attach succeeded; a failed attach has already written its
    // reason.
    m_windows[window] = parent;
    // Attaching can change which window is the worker, so it is looked up afresh, and the new one
    // is repainted before it is cached.
    const DesktopWindow worker = m_backend->findWorkerWindow();
    m_backend->updateWindow(worker);
    m_worker = worker;
    return 0;
}

int DesktopEmbedder::removeWindow(DesktopWindow window)
{
    // Detaching uses the cached worker without looking it up again.
    const DesktopWindow worker = m_worker;
    if (window == worker) {
        writeDesktopError("can't del this window\n");
        return 1;
    }
    if (m_windows.find(window) == m_windows.end()) {
        writeDesktopError("already removed\n");
        return 1;
    }
    switch (m_backend->detach(window, worker)) {
    case DesktopBackend::DetachResult::Failed:
        return 1;
    // The window has left the worker, so its entry goes even though 1 is returned. Failed keeps
    // the entry, so a later call can try again.
    case DesktopBackend::DetachResult::Incomplete:
        m_windows.erase(window);
        return 1;
    case DesktopBackend::DetachResult::Done:
        break;
    }
    m_windows.erase(window);
    return 0;
}

void DesktopEmbedder::removeAllWindows()
{
    // removeWindow edits the record, so walk a copy of its keys.
    std::vector<DesktopWindow> windows;
    windows.reserve(m_windows.size());
    for (const auto &entry : m_windows)
        windows.push_back(entry.first);
    for (DesktopWindow window : windows) {
        // Hidden recorded windows stay attached and stay recorded.
        if (isWindowShown(window))
            removeWindow(window);
    }
}

void DesktopEmbedder::setWindowShown(DesktopWindow window, int showCommand)
{
    m_backend->showWindow(window, showCommand);
    m_backend->updateWindow(m_backend->findWorkerWindow());
}

bool DesktopEmbedder::isWindowShown(DesktopWindow window)
{
    // The backend is never asked about window 0, which counts as not shown.
    return window && m_backend->isWindowVisible(window);
}

int DesktopEmbedder::moveWindowTo(DesktopWindow window, const DesktopRect &rect)
{
    if (!m_backend->moveWindow(window, rect))
        return 1;
    m_backend->updateWindow(m_backend->findWorkerWindow());
    return 0;
}

DesktopWindow DesktopEmbedder::refreshWorker()
{
    // Repaint the worker we know first: that part needs no allocation and is
    // all a dying process really needs. Looking the worker up again reads
    // window properties.
    m_backend->updateWindow(m_worker);
    const DesktopWindow worker = m_backend->findWorkerWindow();
    if (worker != m_worker)
        m_backend->updateWindow(worker);
    m_worker = worker;
    return m_worker;
}

bool DesktopEmbedder::isWindowCovered(DesktopWindow window, const DesktopRect &area)
{
    // A null window is never reported covered, and the backend is not asked.
    if (!window)
        return false;
    return m_backend->isWindowCovered(window, area);
}

bool DesktopEmbedder::keepPlaced()
{
    for (const auto &entry : m_windows)
        m_backend->keepPlaced(entry.first);
    // An icon manager that restarted has a new window.
    m_worker = m_backend->findWorkerWindow();
    // Placing runs first, so the icon-layer check sees the windows where they now lie.
    return desktopIconsHidden();
}

bool DesktopEmbedder::desktopIconsHidden()
{
    if (m_backend->iconLayer() != DesktopBackend::IconLayer::Opaque)
        return false;
    for (const auto &entry : m_windows) {
        if (m_backend->isWindowVisible(entry.first))
            return true;
    }
    return false;
}
