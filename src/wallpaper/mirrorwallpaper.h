#pragma once

#include "wallpaper/wallpaper.h"

#include <QPointer>

// A wallpaper window that shows the frames another window draws, on a
// screen of its own: the same wallpaper on every screen is then played and
// drawn once. The frames fill the window as the page fills its own, scaled
// to cover it and cropped to its shape when the screens differ. The window
// has no page: it neither loads anything nor takes page events.
class MirrorWallPaper final : public WallPaper
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MirrorWallPaper)
public:
    MirrorWallPaper(QScreen *screen, WallPaper *source);
    ~MirrorWallPaper() override;

    WallPaper *frameSource() const override { return m_source; }
    // The part of a frame of frameSize that a window of targetSize shows:
    // all of it when the shapes agree, else the middle part of the target's
    // shape.
    static QRect coveredPart(const QSize &frameSize, const QSize &targetSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<WallPaper> m_source;
};
