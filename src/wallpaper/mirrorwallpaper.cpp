/*
 * Shows another wallpaper's frames by repainting whenever the source emits frameShown, asking the
 * source to paint its last frame through a transformed painter. coveredPart picks the centred crop
 * of the frame that has the window's shape, and paintEvent scales that crop to fill the window.
 * The window is filled black when there is no source, when either size is empty, or when the
 * source has no frame yet.
 */
#include "mirrorwallpaper.h"

#include <QPaintEvent>
#include <QPainter>

MirrorWallPaper::MirrorWallPaper(QScreen *screen, WallPaper *source)
    : WallPaper(screen)
    , m_source(source)
{
    if (source)
        connect(source, &WallPaper::frameShown, this, QOverload<>::of(&QWidget::update));
}

MirrorWallPaper::~MirrorWallPaper() = default;

QRect MirrorWallPaper::coveredPart(const QSize &frameSize, const QSize &targetSize)
{
    if (frameSize.isEmpty() || targetSize.isEmpty())
        return QRect();
    // The largest part of the frame with the target's shape, centred.
    const QSize part = targetSize.scaled(frameSize, Qt::KeepAspectRatio);
    // For example, a 1920x1080 frame with a 1280x1024 target gives a part of 1350x1080, so the
    // result is QRect(285, 0, 1350, 1080).
    return QRect(QPoint((frameSize.width() - part.width()) / 2, (frameSize.height() - part.height()) / 2), part);
}

void MirrorWallPaper::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Every pixel is painted over: nothing to blend with.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QSize frameSize = m_source ? m_source->size() : QSize();
    const QRect part = coveredPart(frameSize, size());
    if (!part.isEmpty()) {
        painter.save();
        if (part.size() != size()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The scale maps the part's size onto the window's, for example 1280/1350 across and
            // 1024/1080 down.
            painter.scale(qreal(width()) / part.width(), qreal(height()) / part.height());
        }
        // Shifts the frame so that the part's top-left corner lands on the window's origin; the
        // frame is drawn at (0,0) in source coordinates.
        painter.translate(-part.topLeft());
        const bool painted = m_source->paintFrame(&painter);
        painter.restore();
        if (painted)
            return;
    }
    painter.fillRect(event->rect(), Qt::black);
}
