/*
 * Picks the Qt platform before the application exists and tells which one is in use afterwards.
 * When built with the Wayland client library, it also lists a compositor's globals through a
 * short-lived connection of its own.
 */
#include "desktop/waylandsession.h"

#include <QGuiApplication>

#ifdef HALOSCAPE_WAYLAND
#include <wayland-client.h>
#endif

namespace WaylandSession {

void preferWaylandPlatform()
{
    // A platform the user chose, or no Wayland display, leaves Qt's default untouched.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland"))
        return;
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

bool isActive()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

#ifdef HALOSCAPE_WAYLAND
namespace {
void onGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    static_cast<QStringList *>(data)->append(QString::fromUtf8(interface));
}
void onGlobalRemove(void *, wl_registry *, uint32_t)
{
}
const wl_registry_listener listener = {onGlobal, onGlobalRemove};
} // namespace

QStringList compositorGlobals(const QString &socketName)
{
    QStringList globals;
    const QByteArray name = socketName.toLocal8Bit();
    // A null name makes libwayland connect to the display named by WAYLAND_DISPLAY.
    wl_display *display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    // One roundtrip is enough: the registry announces the existing globals before the reply, and
    // onGlobal appends each interface name to the list passed as data.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return globals;
}
#else
QStringList compositorGlobals(const QString &)
{
    return {};
}
#endif

} // namespace WaylandSession
