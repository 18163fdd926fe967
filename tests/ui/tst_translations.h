#pragma once

#include <QObject>

class TranslationTest final : public QObject
{
    Q_OBJECT
private slots:
    void everySourceTextHasAnEnglishTranslation();
};
