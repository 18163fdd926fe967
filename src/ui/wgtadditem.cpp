/*
 * Builds the add tile by hand: a dashed "+" button with a status label over it and a name label
 * below. A click opens a menu whose entries go through choose(), which asks a dialog or the static
 * chooser and emits addRequested with the trimmed answer. While busy, the menu only offers to
 * cancel, and showBusy and showProgress drive the status label. retranslate reapplies every text,
 * the busy text included, at each language change.
 */
#include "wgtadditem.h"

#include "uifonts.h"

#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// A function-local static, created on first use and shared by every tile in the process.
WgtAddItem::Chooser &chooser()
{
    static WgtAddItem::Chooser answer;
    return answer;
}
} // namespace

WgtAddItem::WgtAddItem(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
    , m_status(new QLabel(this))
    , m_name(new QLabel(this))
{
    UiFonts::ensureSubstitutes();
    // The size and the places of a wallpaper tile: cover, then name.
    setFixedSize(152, 120);
    setObjectName(QStringLiteral("WgtAddItem"));
    m_button->setObjectName(QStringLiteral("btnAdd"));
    m_button->setGeometry(0, 0, 152, 88);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setText(QStringLiteral("+"));
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton#btnAdd { font-size: 40px; color: rgba(103,212,224,1); background: rgba(245,254,255,1);"
        " border: 2px dashed rgba(103,212,224,1); border-radius: 4px; }"
        "QPushButton#btnAdd:hover { background: rgba(230,250,252,1); }"));
    m_status->setObjectName(QStringLiteral("lblAddStatus"));
    m_status->setGeometry(2, 34, 148, 20);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setStyleSheet(QStringLiteral("font-size: 12px; color: rgba(87,92,102,1); background: transparent;"));
    // The status label lies inside the button's area, so clicks pass through it to the button and
    // still open the menu.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_status->hide();
    m_name->setObjectName(QStringLiteral("lblName"));
    m_name->setGeometry(5, 88, 142, 21);
    m_name->setStyleSheet(QStringLiteral("font-size: 14px; color: rgba(115,120,128,1);"));
    connect(m_button, &QPushButton::clicked, this, &WgtAddItem::openMenu);
    retranslate();
}

WgtAddItem::~WgtAddItem() = default;

void WgtAddItem::setChooser(Chooser answer)
{
    chooser() = std::move(answer);
}

void WgtAddItem::retranslate()
{
    m_name->setText(tr("添加壁纸"));
    m_button->setAccessibleName(tr("添加壁纸"));
    m_button->setToolTip(tr("添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里"));
    // Reapplying the busy state retranslates the status text. It also resets m_percent, so the
    // percentage returns at the next progress report.
    showBusy(m_busy, m_busyName);
}

void WgtAddItem::openMenu()
{
    QMenu menu(this);
    // During an addition the menu holds only the cancel entry, and dismissing it does nothing.
    if (m_busy) {
        QAction *cancel = menu.addAction(tr("取消添加"));
        // The menu opens at the button's bottom-left corner. exec blocks and returns null when the
        // menu is dismissed.
        if (menu.exec(m_button->mapToGlobal(m_button->rect().bottomLeft())) == cancel)
            emit cancelRequested();
        return;
    }
    QAction *file = menu.addAction(tr("视频、图片或网页文件…"));
    QAction *folder = menu.addAction(tr("网页文件夹…"));
    QAction *address = menu.addAction(tr("网址…"));
    QAction *picked = menu.exec(m_button->mapToGlobal(m_button->rect().bottomLeft()));
    if (picked == file)
        choose(Choice::File);
    else if (picked == folder)
        choose(Choice::Folder);
    else if (picked == address)
        choose(Choice::Address);
}

void WgtAddItem::choose(Choice choice)
{
    QString answer;
    // A set chooser replaces every dialog, so tests need no user input.
    if (chooser()) {
        answer = chooser()(choice);
    } else {
        // Only the file and folder dialogs start in the movies folder. The address box takes no
        // folder.
        const QString home = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        switch (choice) {
        case Choice::File:
            answer = QFileDialog::getOpenFileName(
                window(), tr("添加壁纸"), home,
                tr("视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;"
                   "所有文件 (*)"));
            break;
        case Choice::Folder:
            answer = QFileDialog::getExistingDirectory(window(), tr("选择含 index.html 的网页文件夹"), home);
            break;
        case Choice::Address:
            answer = QInputDialog::getText(window(), tr("添加网址"), tr("网页地址（https://…）："));
            break;
        }
    }
    // A whitespace-only answer counts as a cancel. For example, " /a/b.mp4 " is emitted as
    // "/a/b.mp4".
    if (!answer.trimmed().isEmpty())
        emit addRequested(answer.trimmed());
}

void WgtAddItem::showBusy(bool busy, const QString &name)
{
    m_busy = busy;
    m_busyName = name;
    // -1 matches no percentage, so the next showProgress always writes its text.
    m_percent = -1;
    m_button->setText(busy ? QString() : QStringLiteral("+"));
    m_status->setVisible(busy);
    m_status->setText(busy ? tr("正在添加…") : QString());
    m_status->setToolTip(name);
}

void WgtAddItem::showProgress(qint64 done, qint64 total)
{
    // Ignored while idle or when the total is zero or less, which also avoids a division by zero.
    if (!m_busy || total <= 0)
        return;
    // For example, 512 of 2048 bytes gives 25. Values past the total are clamped to 100.
    const int percent = int(qBound<qint64>(0, done * 100 / total, 100));
    // An unchanged percentage leaves the label as it is.
    if (percent == m_percent)
        return;
    m_percent = percent;
    m_status->setText(tr("正在添加 %1%").arg(percent));
}

QString WgtAddItem::statusText() const
{
    // isVisible is also false while the tile itself is not shown, and then the text is empty.
    return m_status->isVisible() ? m_status->text() : QString();
}

void WgtAddItem::changeEvent(QEvent *event)
{
    // Qt sends LanguageChange when a translator is installed or removed. The texts are reapplied
    // before the base class sees the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
