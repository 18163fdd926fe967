#include "langtextwidget.h"

#include "ui_langtextwidget.h"

#include "language.h"
#include "uifonts.h"

LangTextWidget::LangTextWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LangTextWidget>())
{
    UiFonts::ensureSubstitutes();
    ui->setupUi(this);
    connect(Language::instance(), &Language::curLangChange, this, &LangTextWidget::onLangChange);
}

LangTextWidget::~LangTextWidget() = default;

void LangTextWidget::setLangTexts(const QMap<QString, QString> &texts)
{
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
    ui->label->setText(text.isEmpty() ? tr("Vesk") : text);
}
