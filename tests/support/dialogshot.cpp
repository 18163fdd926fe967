/*
 * Grabs a shown widget and saves it as a PNG framed in a flat grey border.
 */
#include "dialogshot.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

bool saveDialogShot(QWidget *widget, const QString &folder, const QString &name)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    // Let the first paint with the final fonts and styles land.
    QTest::qWait(200);
    const QPixmap shot = widget->grab();
    // A 20-pixel margin on every side: the canvas is 40 wider and taller, and the grab is drawn at
    // (20, 20).
    QImage canvas(shot.size() + QSize(40, 40), QImage::Format_ARGB32);
    canvas.fill(QColor(214, 220, 226));
    QPainter painter(&canvas);
    painter.drawPixmap(20, 20, shot);
    painter.end();
    return canvas.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
