#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class LangTextWidget;
}
class QLabel;

// A label for catalogue texts that come in several languages: it keeps one
// text per language code and shows the one of the interface language.
class LangTextWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LangTextWidget)
public:
    explicit LangTextWidget(QWidget *parent = nullptr);
    ~LangTextWidget() override;

    // Texts by lower-case language code ("zh-cn", "en-us", ...).
    void setLangTexts(const QMap<QString, QString> &texts);
    // The title shown when the interface language has no text: one of the
    // program's own texts (marked with QT_TRANSLATE_NOOP), translated anew
    // at every language change. The catalogue's theme group by default.
    void setFallbackText(const char *context, const char *sourceText);
    QString text() const;
    QLabel *label() const;

public slots:
    void onLangChange(QString strMark);

private:
    std::unique_ptr<Ui::LangTextWidget> ui;
    QMap<QString, QString> m_langTexts;
    const char *m_fallbackContext = "LangTextWidget";
    const char *m_fallbackText;
};
