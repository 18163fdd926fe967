#pragma once

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class TestEnv;

class LanguageTest final : public QObject
{
    Q_OBJECT
public:
    LanguageTest();
    ~LanguageTest() override;

private slots:
    void init();
    void cleanup();

    void detectLanguage_data();
    void detectLanguage();
    void detectFromSystemLocale();
    void setLanguage_data();
    void setLanguage();
    void languageListResource();
    void availableLanguagesInSettingsOrder();
    void qtTranslationFollowsLanguage_data();
    void qtTranslationFollowsLanguage();
    void englishTextsAfterSetLanguage();

private:
    std::unique_ptr<TestEnv> m_env;
    // A translation folder with a compiled translation at every path of the
    // code table except Simplified Chinese and German.
    std::unique_ptr<QTemporaryDir> m_root;
};
