/*
 * Decides whether pages draw through OpenGL or in software. choose reads the environment value
 * first, then the setting, and only when neither forces does it call the probe and classify the
 * renderer string by substring match. On X11 builds probeRenderer forks a child that makes a
 * throwaway GLX or EGL context and writes GL_RENDERER into a pipe. The parent reads it with a
 * deadline, kills a child that overruns, and reaps the child in every case. Unknown values never
 * fail the choice; they are appended to its description.
 */
#include "renderingpath.h"

#include <QByteArray>
#include <QElapsedTimer>

#ifdef HALOSCAPE_WAYLAND
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#endif

#ifdef HALOSCAPE_X11
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

RenderingPath::Preference RenderingPath::parsePreference(const QString &text, bool *ok)
{
    // Trimming and lowering make " GL " and "OpenGL" match. *ok starts true, so empty, "auto" and
    // the known words are all valid.
    const QString value = text.trimmed().toLower();
    if (ok)
        *ok = true;
    if (value == QLatin1String("software"))
        return Preference::Software;
    if (value == QLatin1String("gl") || value == QLatin1String("opengl"))
        return Preference::OpenGl;
    // Only a non-empty unknown word is an error: "vulkan" gives Auto with *ok false.
    if (ok && !value.isEmpty() && value != QLatin1String("auto"))
        *ok = false;
    return Preference::Auto;
}

bool RenderingPath::isSoftwareRenderer(const QString &glRenderer)
{
    // "llvmpipe (LLVM 15.0.6, 256 bits)" is software, "AMD Radeon RX 580
    // (polaris10, LLVM 15.0.6, ...)" is not: match the rasterizers' own
    // names, never the compiler they are built with.
    static const char *const names[] = {
        "llvmpipe",    "softpipe", "swrast", "software rasterizer", "lavapipe", "microsoft basic render driver",
        "swiftshader",
    };
    // The names are stored lowercase, so lowering the renderer lets "LLVMpipe" match.
    const QString renderer = glRenderer.toLower();
    for (const char *name : names) {
        if (renderer.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

namespace {
QString modeName(RenderingPath::Mode mode)
{
    return mode == RenderingPath::Mode::Software ? QStringLiteral("software") : QStringLiteral("OpenGL");
}

RenderingPath::Choice forced(RenderingPath::Preference preference, const QString &by)
{
    RenderingPath::Choice choice;
    choice.mode =
        preference == RenderingPath::Preference::Software ? RenderingPath::Mode::Software : RenderingPath::Mode::OpenGl;
    // For example, an environment value of "software" gives "software (forced by
    // HALOSCAPE_RENDERING=software)".
    choice.description = QStringLiteral("%1 (forced by %2)").arg(modeName(choice.mode), by);
    return choice;
}
} // namespace

RenderingPath::Choice RenderingPath::choose(const QString &environmentValue, const QString &settingValue,
                                            const std::function<QString()> &probe)
{
    bool ok = true;
    QString ignored;
    const Preference fromEnvironment = parsePreference(environmentValue, &ok);
    if (!ok)
        ignored += QStringLiteral("; unknown %1=%2 ignored").arg(QLatin1String(EnvironmentVariable), environmentValue);
    // A forcing environment value returns at once, so the setting is not even parsed and the probe
    // never runs.
    if (fromEnvironment != Preference::Auto)
        return forced(fromEnvironment,
                      QStringLiteral("%1=%2").arg(QLatin1String(EnvironmentVariable), environmentValue.trimmed()));
    // ok can be reused because parsePreference sets it to true first, so an earlier environment
    // error does not carry over.
    const Preference fromSetting = parsePreference(settingValue, &ok);
    if (!ok)
        ignored += QStringLiteral("; unknown setting rendering=%1 ignored").arg(settingValue);
    if (fromSetting != Preference::Auto) {
        Choice choice = forced(fromSetting, QStringLiteral("setting rendering=%1").arg(settingValue.trimmed()));
        // An unknown environment value is still logged when the setting forces. With
        // HALOSCAPE_RENDERING=foo and setting "gl", the description is "OpenGL (forced by setting
        // rendering=gl); unknown HALOSCAPE_RENDERING=foo ignored".
        choice.description += ignored;
        return choice;
    }

    // A missing probe and an empty answer both mean no usable OpenGL, so auto falls to software.
    const QString renderer = probe ? probe().trimmed() : QString();
    Choice choice;
    if (renderer.isEmpty()) {
        choice.mode = Mode::Software;
        choice.description = QStringLiteral("software (no usable OpenGL)");
    } else if (isSoftwareRenderer(renderer)) {
        choice.mode = Mode::Software;
        choice.description = QStringLiteral("software (OpenGL renderer \"%1\" is a software rasterizer)").arg(renderer);
    } else {
        choice.mode = Mode::OpenGl;
        choice.description = QStringLiteral("OpenGL (renderer \"%1\")").arg(renderer);
    }
    choice.description += ignored;
    return choice;
}

#ifdef HALOSCAPE_X11
namespace {
void writeAll(int fd, const char *text)
{
    const ssize_t length = static_cast<ssize_t>(qstrlen(text));
    ssize_t written = 0;
    while (written < length) {
        // write may take fewer bytes than asked, hence the loop. An error or a zero return stops
        // silently, and the parent then sees a short or empty string.
        const ssize_t n = ::write(fd, text + written, static_cast<size_t>(length - written));
        if (n <= 0)
            break;
        written += n;
    }
}

// Returning 0 keeps X protocol errors from ending the child the way Xlib's default handler would.
// A failed step then shows up as a null result, which is checked below.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// Runs in the child: creates a context on a 1x1 window that is never mapped
// and writes GL_RENDERER to fd. Writes nothing when any step fails.
void writeRenderer(int fd)
{
    XSetErrorHandler(ignoreXError);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return;
    const int screen = DefaultScreen(display);
    // Asks for any RGBA visual with at least one bit per colour.
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo *visual = glXChooseVisual(display, screen, attributes);
    if (!visual)
        return;
    const Window rootWindow = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    // A window whose visual may differ from the root's needs a colormap made for that visual.
    windowAttributes.colormap = XCreateColormap(display, rootWindow, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, rootWindow, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                        CWColormap, &windowAttributes);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context))
        return;
    if (const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER)))
        writeAll(fd, renderer);
}
} // namespace

namespace {
#ifdef HALOSCAPE_WAYLAND
// Runs in the child: an OpenGL ES context on the compositor's EGL display,
// without a surface, and its GL_RENDERER to fd.
void writeWaylandRenderer(int fd)
{
    wl_display *wayland = wl_display_connect(nullptr);
    if (!wayland)
        return;
    EGLDisplay display = EGL_NO_DISPLAY;
    // The Wayland platform display is tried first. eglGetDisplay on the raw connection is the
    // fallback when the entry point is missing or yields no display.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, wayland, nullptr);
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(wayland));
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // The context is made current without any surface, so no window is created. Any failure here
    // writes nothing.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return;
    using GetString = const unsigned char *(*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    const unsigned int glRenderer = 0x1F01;
    if (const auto *renderer = getString ? reinterpret_cast<const char *>(getString(glRenderer)) : nullptr)
        writeAll(fd, renderer);
}
#endif

bool probesWayland()
{
    // Both must hold: QT_QPA_PLATFORM starts with "wayland" (for example "wayland-egl") and
    // WAYLAND_DISPLAY is set. Otherwise the X11 probe runs.
    return qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("wayland")) &&
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

QString RenderingPath::probeRenderer(int timeoutMs)
{
    const bool wayland = probesWayland();
    int fds[2];
    if (::pipe(fds) != 0)
        return QString();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return QString();
    }
    if (child == 0) {
        // A driver that crashes here ends the probe, not the program: the
        // crash handlers stay with the parent.
        for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP})
            ::signal(signalNumber, SIG_DFL);
        ::close(fds[0]);
#ifdef HALOSCAPE_WAYLAND
        // Without HALOSCAPE_WAYLAND the else is compiled out and writeRenderer always runs.
        if (wayland)
            writeWaylandRenderer(fds[1]);
        else
#endif
            writeRenderer(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);

    QByteArray renderer;
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    while (!finished) {
        // The deadline covers the whole read, not each poll. With 5000 ms and 4200 ms already
        // spent, poll waits at most 800 ms.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            break;
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left));
        // A signal interrupting poll retries with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero is a timeout, and any other error also ends the loop with finished still false.
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero read is end of file, meaning the child closed or exited. A read error other than
        // EINTR also counts as finished and keeps what arrived.
        if (n <= 0)
            finished = true;
        else
            renderer.append(buffer, static_cast<int>(n));
    }
    ::close(fds[0]);
    if (!finished) {
        // A driver that hangs must not hold up the start.
        ::kill(child, SIGKILL);
        // Text from a child that ran out of time may be cut off, so it is dropped rather than
        // classified.
        renderer.clear();
    }
    int status = 0;
    // The child is reaped after SIGKILL as well, so no zombie remains. EINTR retries the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Empty when the child wrote nothing, which choose reads as no usable OpenGL.
    return QString::fromUtf8(renderer).trimmed();
}
#else
// "unknown" is non-empty and matches no software name, so choose picks OpenGL under auto.
QString RenderingPath::probeRenderer(int)
{
    // Elsewhere the engine's own GPU checks decide.
    return QStringLiteral("unknown");
}
#endif
