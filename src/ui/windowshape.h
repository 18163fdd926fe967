#pragma once

#include <QRect>

class QWidget;

// Translucent dialogs draw a soft halo or shadow in a transparent margin.
// That needs a compositing manager; an X11 desktop without one shows the
// transparent pixels as black. There the window is clipped to its opaque
// card instead, which loses the halo but keeps the desktop visible around it.
namespace WindowShape {

// Whether the window system blends translucent windows with what lies below.
bool translucencyAvailable();

// Clips the window to the rounded rectangle when translucency is not
// available, and removes any clip when it is.
void clipToCardWithoutCompositor(QWidget *window, const QRect &card, int radius);

} // namespace WindowShape
