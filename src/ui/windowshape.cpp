/*
 * Chooses between translucent drawing and clipping a window to its rounded card, asking the
 * compositor only on X11.
 */
#include "windowshape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#ifdef HALOSCAPE_X11
#include <QX11Info>
#endif

namespace WindowShape {

bool translucencyAvailable()
{
#ifdef HALOSCAPE_X11
    if (QX11Info::isPlatformX11())
        return QX11Info::isCompositingManagerRunning();
#endif
    // Other platforms, and builds without X11 support, count as compositing.
    return true;
}

void clipToCardWithoutCompositor(QWidget *window, const QRect &card, int radius)
{
    if (translucencyAvailable()) {
        window->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    // The mask is a polygon that approximates the rounded corners.
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace WindowShape
