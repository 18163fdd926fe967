#pragma once

#include <QString>
#include <QStringList>

// Whether this process runs in a Wayland session, and the globals a
// compositor offers. Free of the Wayland libraries where they are missing.
namespace WaylandSession {
// Before the application object: in a Wayland session (WAYLAND_DISPLAY set,
// XDG_SESSION_TYPE=wayland) Qt is asked for its Wayland platform, falling
// back to X11 (XWayland) when that plugin is missing. A platform the user
// chose with QT_QPA_PLATFORM stays.
void preferWaylandPlatform();
// After the application object: the windows of this process are Wayland
// surfaces.
bool isActive();
// The interface names of the compositor's globals; empty when it cannot be
// reached (socketName empty: $WAYLAND_DISPLAY). Needs no application object.
QStringList compositorGlobals(const QString &socketName = QString());
} // namespace WaylandSession
