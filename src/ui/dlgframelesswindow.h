#pragma once

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QVector>

class QComboBox;

// The base of the program's dialogs: a frameless, translucent window with a
// white rounded card painted inside a 10-pixel soft grey halo, which the user
// drags with the left mouse button anywhere on the card.
class DlgFramelessWindow : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgFramelessWindow)
public:
    explicit DlgFramelessWindow(QWidget *parent = nullptr);
    ~DlgFramelessWindow() override;

    // The transparent margin around the card.
    static constexpr int CardMargin = 10;
    static constexpr int CardRadius = 4;
    static constexpr int OutlineRings = 10;

    // The alpha each outline ring is stroked with, from the card outwards.
    static QVector<int> outlineAlphas();

    // Installs a drop shadow owned by effectParent on target.
    static void addDropShadow(QObject *effectParent, QWidget *target, const QColor &color, int xOffset, int yOffset,
                              int blurRadius);
    // Gives a combo box a plain list popup without the window system's frame
    // and shadow, so style sheets can round its corners.
    static void setComboPopupStyle(QComboBox *comboBox);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint m_dragOffset;
    bool m_pressed = false;
};
