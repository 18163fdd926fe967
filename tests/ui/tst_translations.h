/*
 * Translation test, keeping lupdate's extracted texts in a temporary folder for the test object's
 * whole life.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class TranslationTest final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everySourceTextIsTranslated_data();
    void everySourceTextIsTranslated();
    void compiledTranslationsBesideTheProgram();

private:
    QString m_extracted;
    QTemporaryDir m_dir;
};
