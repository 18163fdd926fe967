#include "dlgbubbletip.h"

#include "ui_dlgbubbletip.h"

#include "autosizelabel.h"
#include "config/settingconfig.h"
#include "uifonts.h"
#include "windowshape.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace {
QRect primaryAvailableGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

DlgBubbleTip::DlgBubbleTip(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DlgBubbleTip>())
{
    UiFonts::ensureSubstitutes();
    ui->setupUi(this);
    ui->textBrowser->setEnabled(false);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // The bubble picture carries the rounded shape and its shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    m_availableHeight = primaryAvailableGeometry().height();
    connect(ui->btnClose, &QPushButton::clicked, this, &DlgBubbleTip::onBtnCloseClicked);
    // The text re-flows once the box has its width, which can be after the
    // bubble is shown: the bubble follows the box's height.
    connect(ui->textBrowser, &AutoSizeLabel::hightChanged, this, [this] {
        if (isVisible())
            fitToText();
    });
    setMouseTracking(true);
}

DlgBubbleTip::~DlgBubbleTip() = default;

bool DlgBubbleTip::isTipShown(const QString &key)
{
    const int status = SettingConfig::instance()->getTipStatus(key);
    return status == TipStatus::Shown || status == TipStatus::Closed;
}

DlgBubbleTip *DlgBubbleTip::showOnce(const QString &key, const QString &title, const QString &text)
{
    if (isTipShown(key))
        return nullptr;
    auto *tip = new DlgBubbleTip;
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setTipKey(key);
    tip->setTipText(title, text);
    tip->show();
    qInfo().noquote() << "bubble tip shown:" << key;
    return tip;
}

void DlgBubbleTip::setTipKey(const QString &key)
{
    m_tipKey = key;
}

void DlgBubbleTip::setTipText(const QString &title, const QString &text)
{
    ui->lblTitle->setText(title);
    setWindowTitle(title);
    ui->textBrowser->setText(QStringLiteral("<div align=\"center\">%1</div>").arg(text));
}

QString DlgBubbleTip::title() const
{
    return ui->lblTitle->text();
}

QString DlgBubbleTip::text() const
{
    return ui->textBrowser->toPlainText();
}

QPushButton *DlgBubbleTip::closeButton() const
{
    return ui->btnClose;
}

void DlgBubbleTip::onBtnCloseClicked()
{
    if (!m_tipKey.isEmpty())
        SettingConfig::instance()->setTipStatus(m_tipKey, TipStatus::Closed);
    close();
}

void DlgBubbleTip::showEvent(QShowEvent *event)
{
    // Lay the box out at the bubble's width first, so that its height is
    // that of the whole text before the bubble takes its size.
    layout()->activate();
    ui->textBrowser->OnTextAreaChanged();
    fitToText();
    QDialog::showEvent(event);
    if (!m_tipKey.isEmpty())
        SettingConfig::instance()->setTipStatus(m_tipKey, TipStatus::Shown);
}

void DlgBubbleTip::fitToText()
{
    // The layouts keep the size hints they worked out until their next
    // pass: redo the card's and then the bubble's, inner first, so that the
    // box's new height reaches the bubble now.
    ui->frame->layout()->invalidate();
    ui->frame->layout()->activate();
    layout()->invalidate();
    adjustSize();
    // The available area's size only: the corner is right when that area
    // starts at the screen's origin, as it does for the primary screen.
    const QRect available = primaryAvailableGeometry();
    m_x = available.width() - width();
    m_y = available.height() - height();
    move(m_x, m_y);
}

void DlgBubbleTip::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The white card of the bubble picture, inside its shadow.
    WindowShape::clipToCardWithoutCompositor(this, rect().adjusted(6, 5, -6, -7), 6);
}
