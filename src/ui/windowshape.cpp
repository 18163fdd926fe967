#include "windowshape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <QX11Info>

namespace WindowShape {

bool translucencyAvailable()
{
    if (QX11Info::isPlatformX11())
        return QX11Info::isCompositingManagerRunning();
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
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace WindowShape
