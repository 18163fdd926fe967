// The Win32 desktop embedding against real windows under Wine: the shell's
// windows are made by the test (see FakeShell), everything else is the
// window manager of Wine's virtual desktop.

#include "fakeshell.h"
#include "wintest.h"

#include "desktop/desktopembedder.h"
#include "desktop/win32desktopbackend.h"

#include <dwmapi.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// DesktopWindow and HWND hold the same value reinterpreted, so a window converted either way
// compares equal to itself.
DesktopWindow dw(HWND window)
{
    return reinterpret_cast<DesktopWindow>(window);
}

HWND hw(DesktopWindow window)
{
    return reinterpret_cast<HWND>(window);
}

// GetWindowLongA returns a signed LONG; the unsigned value lets the masks below compare cleanly
// with the DWORD style constants.
std::uint32_t styleOf(HWND window)
{
    return static_cast<std::uint32_t>(GetWindowLongA(window, GWL_STYLE));
}

std::uint32_t exStyleOf(HWND window)
{
    return static_cast<std::uint32_t>(GetWindowLongA(window, GWL_EXSTYLE));
}

// Passing nullptr is what the tests treat as the real cloak query; isWindowCovered passes
// testCloakedQuery so it can decide cloaking itself.
DesktopEmbedder makeEmbedder(Win32DesktopBackend::CloakedQuery cloakedQuery = nullptr)
{
    return DesktopEmbedder(std::make_unique<Win32DesktopBackend>(cloakedQuery));
}

// The runner passes this option when Wine reports a version before Windows 8;
// reportedWindowsVersion checks that the two agree.
bool beforeWindows8()
{
    return wintest::hasOption("--expect-before-windows-8");
}

// WS_OVERLAPPEDWINDOW supplies the frame bits that attaching strips and removing brings back.
constexpr DWORD WallpaperStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
// Bits attaching must remove, and one (WS_EX_ACCEPTFILES) it must keep.
constexpr DWORD WallpaperExStyle =
    WS_EX_APPWINDOW | WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES;
// Extended-style bits that must read zero after attaching; bits outside this mask must stay
// unchanged.
constexpr std::uint32_t RemovedExStyles = 0x020E0381;

// Wine reports the version it was told to (the runner sets it per program);
// make sure the branch under test is the one we think.
WT_TEST(reportedWindowsVersion)
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    WT_VERIFY(GetVersionExW(&version));
    // Version 6.1 gives true, while 6.2 and 10.0 give false.
    const bool before8 = version.dwMajorVersion < 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion < 2);
    WT_COMPARE(before8, beforeWindows8());
}

WT_TEST(findWorkerWithoutProgman)
{
    // Precondition: no FakeShell is alive at this point, so the process has no Progman.
    WT_VERIFY(!FindWindowA("Progman", nullptr));
    // The capture starts before the backend is built, so warnings from construction count too;
    // none are allowed.
    StderrCapture err;
    Win32DesktopBackend backend;
    WT_COMPARE(backend.findWorkerWindow(), DesktopWindow(0));
    WT_COMPARE(err.text(), std::string());
}

WT_TEST(findWorkerMessagePaths)
{
    using Messages = std::vector<std::pair<WPARAM, LPARAM>>;
    // The backend asks with wParam 0x0D twice, with lParam 0 and then 1; when no worker appears it
    // also asks with wParam 0.
    const Messages newOnly{{0x0D, 0}, {0x0D, 1}};
    const Messages withOld{{0x0D, 0}, {0x0D, 1}, {0, 0}};
    // Compared byte for byte with the capture, so the texts must match the backend's output
    // exactly.
    const std::string tryingOld = "W: couldn't spawn WorkerW window, trying old method\n";
    const std::string fallingBack = "W: couldnt spawn window behind icons, falling back to Progman\n";
    const struct
    {
        const char *name;
        FakeShell::Spawn spawn;
        bool workerFound;
        Messages messages;
        std::string errors;
    } rows[] = {
        {"worker on the new message", FakeShell::Spawn::OnNewMessage, true, newOnly, ""},
        {"worker on the old message", FakeShell::Spawn::OnOldMessage, true, withOld, tryingOld},
        {"no worker at all", FakeShell::Spawn::Never, false, withOld, tryingOld + fallingBack},
    };
    for (const auto &row : rows) {
        wintest::Row named(row.name);
        FakeShell shell(row.spawn);
        Win32DesktopBackend backend;
        // Made after the shell and the backend, so only findWorkerWindow's output is compared.
        StderrCapture err;
        const DesktopWindow found = backend.findWorkerWindow();
        WT_COMPARE(err.text(), row.errors);
        WT_VERIFY(shell.messages() == row.messages);
        // Before Windows 8 a found worker is still not returned and Progman is;
        // findWorkerVersionBranch covers that branch.
        const bool expectWorker = row.workerFound && !beforeWindows8();
        WT_COMPARE(hw(found), expectWorker ? shell.worker() : shell.progman());
        // Asking again finds the same window without a second worker.
        WT_COMPARE(backend.findWorkerWindow(), found);
    }
}

// Before Windows 8 the worker would hide the background picture: it is hidden
// and Progman is the parent.
WT_TEST(findWorkerVersionBranch)
{
    FakeShell shell(FakeShell::Spawn::OnNewMessage);
    Win32DesktopBackend backend;
    const HWND found = hw(backend.findWorkerWindow());
    // The worker exists in both branches; the version decides only whether it is used and whether
    // it stays visible.
    WT_VERIFY(shell.worker());
    if (beforeWindows8()) {
        WT_COMPARE(found, shell.progman());
        WT_VERIFY(!IsWindowVisible(shell.worker()));
    } else {
        WT_COMPARE(found, shell.worker());
        WT_VERIFY(IsWindowVisible(shell.worker()));
    }
}

WT_TEST(addWindowKeepsPlaceAndStyles)
{
    // The screen rect is the same in every row and only the worker moves, so the worker-relative
    // position differs per row.
    const RECT screenRect{150, 120, 450, 320};
    const struct
    {
        const char *name;
        RECT worker;
    } rows[] = {
        {"worker at the origin", {0, 0, 1280, 720}},
        {"worker moved right and down", {40, 30, 1240, 700}},
        // A screen left of and above the primary one: negative coordinates.
        {"worker starting left of the primary screen", {-300, -100, 1280, 720}},
    };
    for (const auto &row : rows) {
        wintest::Row named(row.name);
        // The row's worker rect sets where the WorkerW is placed on the screen.
        FakeShell shell(FakeShell::Spawn::OnNewMessage, row.worker);
        DesktopEmbedder embedder = makeEmbedder();
        WT_COMPARE(hw(embedder.worker()), shell.worker());
        TestWindow wallpaper("HaloscapeWallpaper", screenRect, WallpaperStyle, WallpaperExStyle);
        const std::uint32_t styleBefore = styleOf(wallpaper);
        const std::uint32_t exStyleBefore = exStyleOf(wallpaper);

        StderrCapture err;
        WT_COMPARE(embedder.addWindow(dw(wallpaper)), 0);
        WT_COMPARE(err.text(), std::string());

        WT_COMPARE(GetParent(wallpaper), shell.worker());
        // windows() maps each attached window to the parent it was attached to.
        WT_VERIFY(embedder.windows() == (std::map<DesktopWindow, DesktopWindow>{{dw(wallpaper), dw(shell.worker())}}));
        WT_COMPARE(hw(embedder.worker()), shell.worker());

        const std::uint32_t style = styleOf(wallpaper);
        WT_COMPARE(style & WS_CHILD, std::uint32_t(WS_CHILD));
        WT_COMPARE(style & WS_OVERLAPPEDWINDOW, std::uint32_t(0));
        // Outside WS_CHILD, the frame bits and WS_CLIPSIBLINGS, which attaching may change, the
        // style must be unchanged.
        WT_COMPARE(style & ~(WS_CHILD | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS),
                   styleBefore & ~(WS_CHILD | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS));
        const std::uint32_t exStyle = exStyleOf(wallpaper);
        WT_COMPARE(exStyle & RemovedExStyles, std::uint32_t(0));
        WT_COMPARE(exStyle & ~RemovedExStyles, exStyleBefore & ~RemovedExStyles);

        // Same place on the screen; in the worker's client coordinates that
        // is the screen position less the worker's origin.
        WT_COMPARE(showRect(windowRect(wallpaper)), showRect(screenRect));
        RECT inWorker = windowRect(wallpaper);
        // Converts both corners to the worker's client coordinates: in row two, screen
        // {150,120,450,320} with the worker at (40,30) gives {110,90,410,290}.
        MapWindowPoints(nullptr, shell.worker(), reinterpret_cast<POINT *>(&inWorker), 2);
        WT_COMPARE(showRect(inWorker),
                   showRect(RECT{screenRect.left - row.worker.left, screenRect.top - row.worker.top,
                                 screenRect.right - row.worker.left, screenRect.bottom - row.worker.top}));

        // Moving takes the worker's coordinates.
        WT_COMPARE(embedder.moveWindowTo(dw(wallpaper), DesktopRect{10, 20, 110, 220}), 0);
        // In the third row the worker starts at (-300,-100), so the worker rect {10,20,110,220}
        // lands at screen {-290,-80,-190,120}.
        WT_COMPARE(showRect(windowRect(wallpaper)), showRect(RECT{row.worker.left + 10, row.worker.top + 20,
                                                                  row.worker.left + 110, row.worker.top + 220}));
        // Detaches before the TestWindow and the shell go out of scope.
        embedder.removeWindow(dw(wallpaper));
    }
}

WT_TEST(addWindowRefusals)
{
    FakeShell shell(FakeShell::Spawn::OnNewMessage);
    DesktopEmbedder embedder = makeEmbedder();
    // Attached before the rows, so the "already attached" row has a window to refuse.
    TestWindow attached("HaloscapeWallpaper", RECT{0, 0, 200, 200}, WallpaperStyle);
    WT_COMPARE(embedder.addWindow(dw(attached)), 0);
    // Only the class name singles it out; the style is an ordinary visible popup.
    TestWindow taskbar("Shell_TrayWnd", RECT{0, 680, 1280, 720}, WS_POPUP | WS_VISIBLE);
    // Created and destroyed at once, so the handle names no window and the backend's
    // GetWindowLongA call fails on it.
    HWND destroyed = CreateWindowExA(0, "HaloscapeWallpaper", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    DestroyWindow(destroyed);

    const struct
    {
        const char *name;
        HWND window;
        std::string errors;
    } rows[] = {
        {"the worker itself", shell.worker(), "can't add this window\n\n"},
        {"the taskbar", taskbar.hwnd(), "can't add this window\n\n"},
        {"a window already attached", attached.hwnd(), "already added\n\n"},
        {"a window that no longer exists", destroyed, "GetWindowLongA failed, GLE=00001400\n\n"},
    };
    // Copied once, because every refusal must leave the record exactly as it was.
    const auto recordBefore = embedder.windows();
    const std::uint32_t taskbarStyle = styleOf(taskbar);
    for (const auto &row : rows) {
        wintest::Row named(row.name);
        StderrCapture err;
        // addWindow returns 1 on refusal and 0 on success.
        WT_COMPARE(embedder.addWindow(dw(row.window)), 1);
        WT_COMPARE(err.text(), row.errors);
        WT_VERIFY(embedder.windows() == recordBefore);
    }
    // The refused taskbar still has no parent and keeps its style.
    WT_COMPARE(GetParent(taskbar), HWND(nullptr));
    WT_COMPARE(styleOf(taskbar), taskbarStyle);
    embedder.removeWindow(dw(attached));
}

// When the window cannot be put under the worker it stays a normal top-level
// window: the style change made before is undone.
WT_TEST(attachFailureRestoresWindow)
{
    TestWindow window("HaloscapeWallpaper", RECT{100, 100, 400, 300}, WallpaperStyle, WallpaperExStyle);
    registerTestClass("HaloscapeChild");
    // A window cannot become the child of its own child.
    HWND child = CreateWindowExA(0, "HaloscapeChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    WT_VERIFY(child);
    const std::uint32_t styleBefore = styleOf(window);
    const std::uint32_t exStyleBefore = exStyleOf(window);
    Win32DesktopBackend backend;
    DesktopWindow parent = 0;
    StderrCapture err;
    // The window cannot become a child of its own child, so SetParent fails inside attach, which
    // must then undo its style change.
    WT_VERIFY(!backend.attach(dw(window), dw(child), &parent));
    const std::string errors = err.text();
    // Only the prefix and the total length are fixed, so any eight-digit code that begins with
    // "0000" passes.
    WT_COMPARE(errors.substr(0, 26), std::string("SetParent failed, GLE=0000"));
    WT_COMPARE(errors.size(), std::string("SetParent failed, GLE=00000000\n\n").size());
    // For a top-level window GA_PARENT yields the desktop window; GetParent would give null.
    WT_COMPARE(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    WT_COMPARE(styleOf(window), styleBefore);
    WT_COMPARE(exStyleOf(window), exStyleBefore);
}

WT_TEST(removeWindow)
{
    FakeShell shell(FakeShell::Spawn::OnNewMessage);
    DesktopEmbedder embedder = makeEmbedder();
    TestWindow wallpaper("HaloscapeWallpaper", RECT{100, 100, 400, 300}, WallpaperStyle, WallpaperExStyle);
    TestWindow other("HaloscapeWallpaper", RECT{500, 100, 800, 300}, WallpaperStyle);
    TestWindow stranger("HaloscapeWallpaper", RECT{100, 400, 300, 500}, WallpaperStyle);
    WT_COMPARE(embedder.addWindow(dw(wallpaper)), 0);
    WT_COMPARE(embedder.addWindow(dw(other)), 0);
    // Styles as attaching left them, to compare with after removal.
    const std::uint32_t attachedStyle = styleOf(wallpaper);
    const std::uint32_t attachedExStyle = exStyleOf(wallpaper);

    {
        StderrCapture err;
        WT_COMPARE(embedder.removeWindow(dw(wallpaper)), 0);
        WT_COMPARE(err.text(), std::string());
    }
    // Both checks are needed: GetAncestor shows the window is top-level again, and GetParent shows
    // it has no owner either.
    WT_COMPARE(GetAncestor(wallpaper, GA_PARENT), GetDesktopWindow());
    WT_COMPARE(GetParent(wallpaper), HWND(nullptr));
    // The frame comes back; a window without a parent is no child; the
    // extended style stays as it was.
    const std::uint32_t style = styleOf(wallpaper);
    WT_COMPARE(style & WS_OVERLAPPEDWINDOW, std::uint32_t(WS_OVERLAPPEDWINDOW));
    WT_COMPARE(style & WS_CHILD, std::uint32_t(0));
    WT_COMPARE(style & ~(WS_OVERLAPPEDWINDOW | WS_CHILD | WS_CLIPSIBLINGS),
               attachedStyle & ~(WS_OVERLAPPEDWINDOW | WS_CHILD | WS_CLIPSIBLINGS));
    // WS_EX_WINDOWEDGE is ignored because the system may add it once the frame returns.
    WT_COMPARE(exStyleOf(wallpaper) & ~WS_EX_WINDOWEDGE, attachedExStyle & ~WS_EX_WINDOWEDGE);
    WT_VERIFY(embedder.windows() == (std::map<DesktopWindow, DesktopWindow>{{dw(other), dw(shell.worker())}}));

    const struct
    {
        const char *name;
        HWND window;
        std::string errors;
    } refusals[] = {
        {"the worker", shell.worker(), "can't del this window\n\n"},
        {"a window removed before", wallpaper.hwnd(), "already removed\n\n"},
        {"a window never attached", stranger.hwnd(), "already removed\n\n"},
    };
    for (const auto &row : refusals) {
        wintest::Row named(row.name);
        StderrCapture err;
        WT_COMPARE(embedder.removeWindow(dw(row.window)), 1);
        WT_COMPARE(err.text(), row.errors);
        WT_VERIFY(embedder.windows() == (std::map<DesktopWindow, DesktopWindow>{{dw(other), dw(shell.worker())}}));
        // Each refusal leaves the other wallpaper attached to the worker.
        WT_COMPARE(GetParent(other), shell.worker());
    }
    WT_COMPARE(GetParent(stranger), HWND(nullptr));
    embedder.removeWindow(dw(other));
}

// At exit only the windows still shown are taken out.
WT_TEST(removeAllWindowsTakesVisibleOnes)
{
    FakeShell shell(FakeShell::Spawn::OnNewMessage);
    DesktopEmbedder embedder = makeEmbedder();
    TestWindow shown("HaloscapeWallpaper", RECT{0, 0, 300, 300}, WallpaperStyle);
    TestWindow hidden("HaloscapeWallpaper", RECT{300, 0, 600, 300}, WallpaperStyle);
    WT_COMPARE(embedder.addWindow(dw(shown)), 0);
    WT_COMPARE(embedder.addWindow(dw(hidden)), 0);
    // Hidden through the embedder, so isWindowShown reports false and removeAllWindows leaves it
    // attached.
    embedder.setWindowShown(dw(hidden), SW_HIDE);
    WT_VERIFY(!embedder.isWindowShown(dw(hidden)));
    WT_VERIFY(embedder.isWindowShown(dw(shown)));
    embedder.removeAllWindows();
    WT_COMPARE(GetParent(shown), HWND(nullptr));
    WT_COMPARE(GetParent(hidden), shell.worker());
    WT_VERIFY(embedder.windows() == (std::map<DesktopWindow, DesktopWindow>{{dw(hidden), dw(shell.worker())}}));
}

// The crash filter repaints the desktop with it, and a shell that made a new
// worker is found again.
WT_TEST(refreshWorkerFollowsTheShell)
{
    // Held by a unique_ptr so the shell can be destroyed partway through the test.
    auto shell = std::make_unique<FakeShell>(FakeShell::Spawn::OnNewMessage);
    DesktopEmbedder embedder = makeEmbedder();
    WT_COMPARE(hw(embedder.refreshWorker()), shell->worker());
    // Destroying the shell destroys Progman and its worker. The second FakeShell makes new ones,
    // so refreshWorker has to search again instead of keeping the old handle, and worker() must
    // follow.
    shell.reset();
    FakeShell restarted(FakeShell::Spawn::OnNewMessage);
    WT_COMPARE(hw(embedder.refreshWorker()), restarted.worker());
    WT_COMPARE(hw(embedder.worker()), restarted.worker());
}

// The one window testCloakedQuery reports as cloaked; each row resets it before making its covers.
HWND g_cloaked = nullptr;

// Always reports a successful query, and cloaked only for g_cloaked.
bool testCloakedQuery(DesktopWindow window, bool *cloaked)
{
    *cloaked = hw(window) == g_cloaked;
    return true;
}

// Each kind decides how a cover window is created or changed before the check.
enum class Cover {
    Plain,
    Minimised,
    Hidden,
    Alpha0,
    Alpha1,
    ColourKeyAlpha0, // layered by colour key only: its alpha value means nothing
    WorkerWClass,
    ProgmanClass,
    Cloaked,
    BelowWorker,
    AttachedAbove, // another wallpaper in the same worker
};

struct CoverWindow
{
    RECT rect;
    Cover kind;
};

WT_TEST(isWindowCovered)
{
    const RECT full{0, 0, 1280, 720};
    // The right and bottom edges are exclusive, so a cover ending at 399 leaves row 399 of this
    // area open.
    const DesktopRect area{100, 100, 500, 400};
    // An empty rect means the wallpaper's own rectangle is checked.
    const DesktopRect noArea{};
    const struct
    {
        const char *name;
        std::vector<CoverWindow> covers;
        DesktopRect area;
        bool covered;
    } rows[] = {
        {"nothing above", {}, area, false},
        {"one window exactly over the area", {{{100, 100, 500, 400}, Cover::Plain}}, area, true},
        {"one window over the whole screen", {{full, Cover::Plain}}, area, true},
        {"the last pixel row left open", {{{100, 100, 500, 399}, Cover::Plain}}, area, false},
        {"the last pixel column left open", {{{100, 100, 499, 400}, Cover::Plain}}, area, false},
        {"two halves together",
         {{{100, 100, 300, 400}, Cover::Plain}, {{300, 100, 500, 400}, Cover::Plain}},
         area,
         true},
        {"two windows with a gap",
         {{{100, 100, 299, 400}, Cover::Plain}, {{300, 100, 500, 400}, Cover::Plain}},
         area,
         false},
        {"a window that misses the area", {{{600, 100, 900, 400}, Cover::Plain}}, area, false},
        {"minimised", {{full, Cover::Minimised}}, area, false},
        {"hidden", {{full, Cover::Hidden}}, area, false},
        {"layered with alpha 0", {{full, Cover::Alpha0}}, area, false},
        {"layered with alpha 1", {{full, Cover::Alpha1}}, area, true},
        {"layered by colour key", {{full, Cover::ColourKeyAlpha0}}, area, true},
        {"class WorkerW", {{full, Cover::WorkerWClass}}, area, false},
        {"class Progman", {{full, Cover::ProgmanClass}}, area, false},
        {"cloaked", {{full, Cover::Cloaked}}, area, false},
        {"cloaked beside one that counts", {{full, Cover::Cloaked}, {{100, 100, 500, 400}, Cover::Plain}}, area, true},
        {"below the worker", {{full, Cover::BelowWorker}}, area, false},
        {"another wallpaper in the worker", {{full, Cover::AttachedAbove}}, area, false},
        {"no area: the window's own rectangle, partly covered", {{{0, 0, 1280, 700}, Cover::Plain}}, noArea, false},
        {"no area: the window's own rectangle, covered", {{full, Cover::Plain}}, noArea, true},
    };
    for (const auto &row : rows) {
        wintest::Row named(row.name);
        // A new shell and embedder each row, so windows from one row cannot affect the next.
        FakeShell shell(FakeShell::Spawn::OnNewMessage);
        DesktopEmbedder embedder = makeEmbedder(&testCloakedQuery);
        // Full-screen with the worker at the origin, so the area's coordinates mean the same on
        // the screen and in the worker.
        TestWindow wallpaper("HaloscapeWallpaper", full, WS_POPUP | WS_VISIBLE);
        WT_COMPARE(embedder.addWindow(dw(wallpaper)), 0);

        std::vector<std::unique_ptr<TestWindow>> covers;
        // Cleared first, so a handle from the previous row cannot match a new window.
        g_cloaked = nullptr;
        for (const CoverWindow &cover : row.covers) {
            // A second "Progman" comes after the shell's worker was found;
            // only its class name matters here.
            const char *className = cover.kind == Cover::WorkerWClass   ? "WorkerW"
                                    : cover.kind == Cover::ProgmanClass ? "Progman"
                                                                        : "HaloscapeCover";
            DWORD exStyle = 0;
            // Only these kinds are layered, since SetLayeredWindowAttributes needs WS_EX_LAYERED.
            if (cover.kind == Cover::Alpha0 || cover.kind == Cover::Alpha1 || cover.kind == Cover::ColourKeyAlpha0)
                exStyle = WS_EX_LAYERED;
            // Created after the wallpaper, so each cover starts above it in the z-order.
            covers.push_back(std::make_unique<TestWindow>(className, cover.rect, WS_POPUP | WS_VISIBLE, exStyle));
            HWND window = covers.back()->hwnd();
            switch (cover.kind) {
            case Cover::Minimised:
                ShowWindow(window, SW_MINIMIZE);
                break;
            case Cover::Hidden:
                ShowWindow(window, SW_HIDE);
                break;
            case Cover::Alpha0:
                SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
                break;
            case Cover::Alpha1:
                SetLayeredWindowAttributes(window, 0, 1, LWA_ALPHA);
                break;
            case Cover::ColourKeyAlpha0:
                // Only LWA_COLORKEY is set, so the alpha of 0 is not applied and the window still
                // counts.
                SetLayeredWindowAttributes(window, RGB(255, 0, 255), 0, LWA_COLORKEY);
                break;
            case Cover::Cloaked:
                g_cloaked = window;
                break;
            case Cover::BelowWorker:
                // Inserting after the worker puts the cover just below it in the z-order.
                SetWindowPos(window, shell.worker(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                break;
            case Cover::AttachedAbove:
                // Becomes a sibling under the worker rather than a top-level window above the
                // wallpaper.
                WT_COMPARE(embedder.addWindow(dw(window)), 0);
                break;
            default:
                break;
            }
        }
        // Processes the queued show, hide and move messages before the check.
        pumpMessages();
        WT_COMPARE(embedder.isWindowCovered(dw(wallpaper), row.area), row.covered);
        // Only the attached covers are removed; calling removeWindow on the others would only
        // print "already removed".
        for (auto &cover : covers) {
            if (embedder.windows().count(dw(cover->hwnd())))
                embedder.removeWindow(dw(cover->hwnd()));
        }
        // Detaches the wallpaper before the row's shell and windows are destroyed.
        embedder.removeWindow(dw(wallpaper));
    }
}

// Wine's DWM answers "not implemented" for DWMWA_CLOAKED: with the real query
// a window on top then counts as seen, as on a system without cloaking.
WT_TEST(failedCloakQueryCountsAsNotCloaked)
{
    FakeShell shell(FakeShell::Spawn::OnNewMessage);
    DesktopEmbedder embedder = makeEmbedder();
    TestWindow wallpaper("HaloscapeWallpaper", RECT{0, 0, 1280, 720}, WS_POPUP | WS_VISIBLE);
    WT_COMPARE(embedder.addWindow(dw(wallpaper)), 0);
    TestWindow cover("HaloscapeCover", RECT{0, 0, 1280, 720});
    DWORD cloaked = 0;
    // Asserts the precondition that the cloak query fails on this system.
    const HRESULT result = DwmGetWindowAttribute(cover, 14, &cloaked, sizeof cloaked);
    WT_VERIFY(FAILED(result));
    // A failed query counts as not cloaked, so the full-screen cover counts and the wallpaper is
    // covered.
    WT_VERIFY(embedder.isWindowCovered(dw(wallpaper), DesktopRect{}));
    embedder.removeWindow(dw(wallpaper));
}

WT_TEST(isWindowCoveredWithoutWindow)
{
    Win32DesktopBackend backend;
    // Handle 0 gives false even without a shell or a worker.
    WT_VERIFY(!backend.isWindowCovered(0, DesktopRect{0, 0, 10, 10}));
}

} // namespace
