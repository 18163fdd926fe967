/*
 * Shows one text per language code in a label and switches it whenever Language announces a new
 * interface language. The translated fallback title stands in at a change when the map has no
 * usable text for the new code.
 */
#include "langtextwidget.h"

#include "ui_langtextwidget.h"

#include "language.h"
#include "uifonts.h"

#include <QCoreApplication>

LangTextWidget::LangTextWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LangTextWidget>())
    , m_fallbackText(QT_TRANSLATE_NOOP("LangTextWidget", "主题壁纸"))
{
    UiFonts::ensureSubstitutes();
    ui->setupUi(this);
    connect(Language::instance(), &Language::curLangChange, this, &LangTextWidget::onLangChange);
}

LangTextWidget::~LangTextWidget() = default;

void LangTextWidget::setLangTexts(const QMap<QString, QString> &texts)
{
    // isSharedWith is true only when both maps share one data block, so handing in the same map
    // again skips the relabel. Equal but separate maps are applied anyway.
    if (m_langTexts.isSharedWith(texts))
        return;
    m_langTexts = texts;
    ui->label->setText(m_langTexts.value(Language::instance()->currentLanguage()));
}

QString LangTextWidget::text() const
{
    return ui->label->text();
}

QLabel *LangTextWidget::label() const
{
    return ui->label;
}

void LangTextWidget::onLangChange(QString strMark)
{
    const QString text = m_langTexts.value(strMark);
    // A missing or empty entry shows the fallback, translated anew so that it follows the new
    // language.
    ui->label->setText(text.isEmpty() ? QCoreApplication::translate(m_fallbackContext, m_fallbackText) : text);
}

void LangTextWidget::setFallbackText(const char *context, const char *sourceText)
{
    m_fallbackContext = context;
    m_fallbackText = sourceText;
    // Once catalogue texts are set, the new fallback waits for the next language change.
    if (m_langTexts.isEmpty())
        ui->label->setText(QCoreApplication::translate(context, sourceText));
}
