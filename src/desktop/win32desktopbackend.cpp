#include "desktop/win32desktopbackend.h"

#include <easylogging++.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <dwmapi.h>

#include <cstring>
#include <vector>

namespace {

// Asks the program manager to create the worker window behind the icons.
constexpr UINT SpawnWorkerMessage = 0x052C;
// DWMWA_CLOAKED; older SDK headers lack the name.
constexpr DWORD DwmCloakedAttribute = 14;
// A hung shell must not hang us (or a crash handler) for good.
constexpr UINT ShellReplyTimeoutMs = 1000;

// Attaching: drop caption, frame, system menu and minimise/maximise boxes
// (WS_OVERLAPPEDWINDOW) and become a child; drop the extended bits
// WS_EX_DLGMODALFRAME, WS_EX_WINDOWEDGE, WS_EX_CLIENTEDGE, WS_EX_STATICEDGE,
// WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, WS_EX_LAYERED and WS_EX_COMPOSITED.
constexpr std::uint32_t AttachStyleAnd = 0xFF30FFFF;
constexpr std::uint32_t AttachExStyleAnd = 0xFDF1FC7E;
// Detaching: WS_OVERLAPPEDWINDOW back, WS_CHILD off (a window without a
// parent must not keep it), extended style untouched.
constexpr std::uint32_t DetachStyleAnd = ~static_cast<std::uint32_t>(WS_CHILD);
constexpr std::uint32_t DetachExStyleAnd = 0xFFFFFFFF;
constexpr std::uint32_t DetachStyleOr = 0x00CF0000;
constexpr std::uint32_t DetachExStyleOr = 0x00040000;
// SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER
constexpr UINT FrameChangedOnly = 0x0227;

HWND toHwnd(DesktopWindow window)
{
    return reinterpret_cast<HWND>(window);
}

DesktopWindow fromHwnd(HWND window)
{
    return reinterpret_cast<DesktopWindow>(window);
}

long lastError()
{
    return static_cast<long>(GetLastError());
}

void sendToShell(HWND progman, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(progman, SpawnWorkerMessage, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        ShellReplyTimeoutMs, &result);
}

bool hasClass(HWND window, const char *className)
{
    char name[512] = {};
    GetClassNameA(window, name, static_cast<int>(sizeof name));
    return std::strcmp(name, className) == 0;
}

// The first top-level window of class className below window in z-order.
// Walked by hand: FindWindowExA(nullptr, window, className, nullptr) means the
// same on Windows, but Wine's finds nothing when window itself is of another
// class.
HWND nextTopLevelOfClass(HWND window, const char *className)
{
    for (HWND next = GetWindow(window, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
        if (hasClass(next, className))
            return next;
    }
    return nullptr;
}

// The "WorkerW" that follows, in z-order, the top-level window holding the
// icon view ("SHELLDLL_DefView").
BOOL CALLBACK findWorkerBehindIcons(HWND window, LPARAM found)
{
    if (!FindWindowExA(window, nullptr, "SHELLDLL_DefView", nullptr))
        return TRUE;
    HWND worker = nextTopLevelOfClass(window, "WorkerW");
    *reinterpret_cast<HWND *>(found) = worker;
    return worker ? FALSE : TRUE;
}

HWND searchWorker()
{
    HWND found = nullptr;
    EnumWindows(findWorkerBehindIcons, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool isWindows8OrLater()
{
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = 6;
    info.dwMinorVersion = 2;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

bool isFullyTransparent(HWND window)
{
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD flags = 0;
    // The alpha value means something only when the window uses it: a
    // colour-key window often carries alpha 0 and is visible all the same.
    return GetLayeredWindowAttributes(window, &key, &alpha, &flags) && (flags & LWA_ALPHA) && alpha == 0;
}

bool dwmCloaked(DesktopWindow window, bool *cloaked)
{
    DWORD value = 0;
    if (FAILED(DwmGetWindowAttribute(toHwnd(window), DwmCloakedAttribute, &value, sizeof value)))
        return false;
    *cloaked = value != 0;
    return true;
}

} // namespace

Win32DesktopBackend::Win32DesktopBackend(CloakedQuery cloakedQuery)
    : m_cloakedQuery(cloakedQuery ? cloakedQuery : &dwmCloaked)
{
}

DesktopWindow Win32DesktopBackend::findWorkerWindow()
{
    HWND progman = FindWindowA("Progman", nullptr);
    if (!progman)
        return 0;
    sendToShell(progman, 0x0D, 0);
    sendToShell(progman, 0x0D, 1);
    HWND found = searchWorker();
    if (!found) {
        writeDesktopError("W: couldn't spawn WorkerW window, trying old method");
        sendToShell(progman, 0, 0);
        found = searchWorker();
    }
    if (found) {
        if (isWindows8OrLater())
            return fromHwnd(found);
        // Before Windows 8 the worker covers the wallpaper; Progman is the parent.
        ShowWindow(found, SW_HIDE);
        return fromHwnd(progman);
    }
    writeDesktopError("W: couldnt spawn window behind icons, falling back to Progman");
    return fromHwnd(progman);
}

bool Win32DesktopBackend::isRefused(DesktopWindow window)
{
    return hasClass(toHwnd(window), "Shell_TrayWnd");
}

bool Win32DesktopBackend::isAttached(DesktopWindow worker, DesktopWindow window)
{
    return IsChild(toHwnd(worker), toHwnd(window)) != FALSE;
}

int Win32DesktopBackend::updateStyles(DesktopWindow window, std::uint32_t styleAnd, std::uint32_t exStyleAnd,
                                      std::uint32_t styleOr, std::uint32_t exStyleOr)
{
    HWND hwnd = toHwnd(window);
    SetLastError(0);
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    const LONG exStyle = style != 0 ? GetWindowLongA(hwnd, GWL_EXSTYLE) : 0;
    if ((style == 0 || exStyle == 0) && GetLastError() != 0) {
        writeDesktopError("GetWindowLongA failed, GLE=%08ld\n", lastError());
        return 1;
    }
    SetLastError(0);
    const auto newStyle = static_cast<LONG>((static_cast<std::uint32_t>(style) & styleAnd) | styleOr | exStyleOr);
    const auto newExStyle = static_cast<LONG>(static_cast<std::uint32_t>(exStyle) & exStyleAnd);
    const LONG styleResult = SetWindowLongA(hwnd, GWL_STYLE, newStyle);
    const LONG exStyleResult = SetWindowLongA(hwnd, GWL_EXSTYLE, newExStyle);
    if ((styleResult == 0 || exStyleResult == 0) && GetLastError() != 0) {
        writeDesktopError("SetWindowLongA failed, GLE=%08X\n\n", static_cast<unsigned>(GetLastError()));
        return 1;
    }
    return 0;
}

bool Win32DesktopBackend::attach(DesktopWindow window, DesktopWindow worker, DesktopWindow *parent)
{
    HWND hwnd = toHwnd(window);
    HWND workerHwnd = toHwnd(worker);
    const LONG oldStyle = GetWindowLongA(hwnd, GWL_STYLE);
    const LONG oldExStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (updateStyles(window, AttachStyleAnd, AttachExStyleAnd, WS_CHILD, 0) != 0)
        return false;

    // The screen rectangle in the worker's client coordinates, so that the
    // window keeps its place on the screen (also on a screen left of or above
    // the primary one, where screen coordinates are negative).
    RECT rect{};
    if (GetWindowRect(hwnd, &rect)) {
        MapWindowPoints(nullptr, workerHwnd, reinterpret_cast<POINT *>(&rect), 2);
    } else {
        writeDesktopError("GetWindowRect failed, GLE=%08ld\n", lastError());
        rect = RECT{};
    }

    if (!SetParent(hwnd, workerHwnd)) {
        writeDesktopError("SetParent failed, GLE=%08ld\n", lastError());
        // Not attached: a top-level window must not be left a child without a frame.
        SetWindowLongA(hwnd, GWL_STYLE, oldStyle);
        SetWindowLongA(hwnd, GWL_EXSTYLE, oldExStyle);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, FrameChangedOnly);
        return false;
    }
    *parent = fromHwnd(GetParent(hwnd));
    moveWindow(window, DesktopRect{rect.left, rect.top, rect.right, rect.bottom});
    return true;
}

DesktopBackend::DetachResult Win32DesktopBackend::detach(DesktopWindow window, DesktopWindow worker)
{
    HWND hwnd = toHwnd(window);
    if (!SetParent(hwnd, nullptr)) {
        writeDesktopError("SetParent failed, GLE=%08ld\n", lastError());
        return DetachResult::Failed;
    }
    if (updateStyles(window, DetachStyleAnd, DetachExStyleAnd, DetachStyleOr, DetachExStyleOr) != 0)
        return DetachResult::Incomplete;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, FrameChangedOnly);
    UpdateWindow(toHwnd(worker));
    return DetachResult::Done;
}

void Win32DesktopBackend::showWindow(DesktopWindow window, int showCommand)
{
    ShowWindow(toHwnd(window), showCommand);
}

bool Win32DesktopBackend::isWindowVisible(DesktopWindow window)
{
    return window && IsWindowVisible(toHwnd(window)) != FALSE;
}

bool Win32DesktopBackend::moveWindow(DesktopWindow window, const DesktopRect &rect)
{
    return SetWindowPos(toHwnd(window), nullptr, static_cast<int>(rect.left), static_cast<int>(rect.top),
                        static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top), 0) != FALSE;
}

void Win32DesktopBackend::updateWindow(DesktopWindow window)
{
    if (window)
        UpdateWindow(toHwnd(window));
}

bool Win32DesktopBackend::isWindowCovered(DesktopWindow window, const DesktopRect &requested)
{
    HWND hwnd = toHwnd(window);
    if (!hwnd)
        return false;
    RECT area{};
    if (!requested.isEmpty()) {
        area = RECT{static_cast<LONG>(requested.left), static_cast<LONG>(requested.top),
                    static_cast<LONG>(requested.right), static_cast<LONG>(requested.bottom)};
    } else if (!GetWindowRect(hwnd, &area)) {
        return false;
    }
    HRGN region = CreateRectRgn(area.left, area.top, area.right, area.bottom);
    if (!region)
        return false;

    HWND current = hwnd;
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    HWND desktop = GetDesktopWindow();
    for (;;) {
        // Siblings from the top of the z-order down to ours.
        for (HWND sibling = GetTopWindow(parent); sibling && sibling != current;
             sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            if (!IsWindowVisible(sibling) || sibling == desktop || IsIconic(sibling))
                continue;
            RECT rect{};
            RECT overlap{};
            if (!GetWindowRect(sibling, &rect) || !IntersectRect(&overlap, &rect, &area))
                continue;
            if (isFullyTransparent(sibling))
                continue;
            if (!GetWindow(sibling, GW_OWNER) && parent != desktop)
                continue;
            char className[1024] = {};
            GetClassNameA(sibling, className, static_cast<int>(sizeof className));
            if (std::strcmp(className, "WorkerW") == 0 || std::strcmp(className, "Progman") == 0)
                continue;
            // A window manager without cloaking (or an answer we cannot get)
            // leaves the window counted as seen.
            bool cloaked = false;
            if (m_cloakedQuery(fromHwnd(sibling), &cloaked) && cloaked)
                continue;

            char title[1024] = {};
            GetWindowTextA(sibling, title, static_cast<int>(sizeof title));
            LOG(INFO) << " window title: " << title << " window class: " << className
                      << " HWND: " << static_cast<const void *>(sibling) << "rect: (" << rect.left << "," << rect.top
                      << "," << rect.right << "," << rect.bottom << ")";
            HRGN cover = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
            if (cover) {
                CombineRgn(region, region, cover, RGN_DIFF);
                DeleteObject(cover);
            }
        }
        if (parent == desktop || !parent)
            break;
        current = parent;
        parent = GetAncestor(parent, GA_PARENT);
    }

    bool covered = false;
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size != 0) {
        std::vector<char> buffer(size);
        auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
        if (GetRegionData(region, size, data) == size)
            covered = data->rdh.nCount == 0;
    }
    LOG(INFO) << " is Covered: " << (covered ? 1 : 0);
    DeleteObject(region);
    return covered;
}
