#include "autosizelabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>

AutoSizeLabel::AutoSizeLabel(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(document(), &QTextDocument::contentsChanged, this, &AutoSizeLabel::OnTextAreaChanged);
    // A new width re-flows the text after resizeEvent has measured it; follow
    // the document's own size so the height never lags behind.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &AutoSizeLabel::OnTextAreaChanged);
}

AutoSizeLabel::~AutoSizeLabel() = default;

int AutoSizeLabel::fittingHeight() const
{
    return static_cast<int>(document()->size().height() + 2 * frameWidth());
}

void AutoSizeLabel::OnTextAreaChanged()
{
    const int height = fittingHeight();
    setFixedHeight(height);
    emit hightChanged(height);
}

bool AutoSizeLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Show)
        OnTextAreaChanged();
    return QTextBrowser::event(event);
}

void AutoSizeLabel::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    // A style sheet or font change alters the line height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        OnTextAreaChanged();
}

void AutoSizeLabel::resizeEvent(QResizeEvent *event)
{
    OnTextAreaChanged();
    QTextBrowser::resizeEvent(event);
}
