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
    QString text() const;
    QLabel *label() const;

public slots:
    void onLangChange(QString strMark);

private:
    std::unique_ptr<Ui::LangTextWidget> ui;
    QMap<QString, QString> m_langTexts;
};
