/*
 * Gives the program's dialogs their look. paintEvent fills a white rounded card inset by
 * CardMargin, then strokes OutlineRings one-pixel rings outward from it, with alphas taken from
 * outlineAlphas. resizeEvent hands the same card rectangle and radius to WindowShape. The three
 * mouse handlers share m_pressed and m_dragOffset, so a left-button press anywhere on the window
 * drags it.
 */
#include "dlgframelesswindow.h"

#include "uifonts.h"
#include "windowshape.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

DlgFramelessWindow::DlgFramelessWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint)
{
    UiFonts::ensureSubstitutes();
    // Keeps the margin around the card see-through, so the halo rings blend with whatever lies
    // beneath the window.
    setAttribute(Qt::WA_TranslucentBackground);
}

DlgFramelessWindow::~DlgFramelessWindow() = default;

QVector<int> DlgFramelessWindow::outlineAlphas()
{
    QVector<int> alphas;
    int alpha = 10;
    for (int i = 0; i < OutlineRings; ++i) {
        // Alpha falls with the square root of the ring index: 130, 80, 59, 43, 30, 18, 7; at i = 7
        // the value truncates to -2, so rings 7 to 9 stay at 7.
        const int next = static_cast<int>(130 - 50 * std::sqrt(static_cast<double>(i)));
        // Rings past the point where the formula turns negative keep the
        // last positive alpha.
        if (next > 0)
            alpha = next;
        alphas.append(alpha);
    }
    return alphas;
}

void DlgFramelessWindow::addDropShadow(QObject *effectParent, QWidget *target, const QColor &color, int xOffset,
                                       int yOffset, int blurRadius)
{
    auto *shadow = new QGraphicsDropShadowEffect(effectParent);
    shadow->setOffset(xOffset, yOffset);
    shadow->setColor(color);
    shadow->setBlurRadius(blurRadius);
    target->setGraphicsEffect(shadow);
}

void DlgFramelessWindow::setComboPopupStyle(QComboBox *comboBox)
{
    if (!comboBox)
        return;
    // A plain QListView replaces the combo's own view; its top-level window is the popup
    // container, and that container takes the popup flags.
    comboBox->setView(new QListView(comboBox));
    QWidget *popup = comboBox->view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
}

void DlgFramelessWindow::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    // Only a left press starts a drag: another button would leave a stale
    // offset, and a later move with the left button held would make the
    // window jump to the cursor.
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // Offset from the frame's top-left to the cursor: a press at (130, 115) on a window at
        // (100, 100) gives (30, 15), and a later cursor at (200, 300) moves the window to (170,
        // 285).
        m_dragOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
    }
}

void DlgFramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

void DlgFramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_pressed = false;
}

void DlgFramelessWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    WindowShape::clipToCardWithoutCompositor(this, rect().adjusted(CardMargin, CardMargin, -CardMargin, -CardMargin),
                                             CardRadius);
}

void DlgFramelessWindow::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainterPath card;
    card.setFillRule(Qt::WindingFill);
    card.addRoundedRect(CardMargin, CardMargin, width() - 2 * CardMargin, height() - 2 * CardMargin, CardRadius,
                        CardRadius);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(card, QBrush(Qt::white));

    QColor outline(150, 150, 150, 10);
    const QVector<int> alphas = outlineAlphas();
    for (int i = 0; i < OutlineRings; ++i) {
        QPainterPath ring;
        ring.setFillRule(Qt::WindingFill);
        // Ring i lies i pixels outside the card and its radius grows by i, so ring 9 runs one
        // pixel in from the window edge.
        ring.addRoundedRect(CardMargin - i, CardMargin - i, width() - 2 * CardMargin + 2 * i,
                            height() - 2 * CardMargin + 2 * i, CardRadius + i, CardRadius + i);
        outline.setAlpha(alphas.at(i));
        painter.setPen(outline);
        painter.drawPath(ring);
    }
}
