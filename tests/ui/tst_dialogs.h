/*
 * Declares the dialog tests. QtTest runs each private slot as a case, with each _data slot feeding
 * rows to the slot of the same name; init and cleanup run around every case.
 */
#pragma once

#include <QObject>

#include <memory>

class TestEnv;

class DialogsTest final : public QObject
{
    Q_OBJECT
public:
    DialogsTest();
    ~DialogsTest() override;

private slots:
    void init();
    void cleanup();

    void outlineAlphas();
    void cardGeometry();
    void dragOnlyWithLeftButton();
    void comboPopupStyle();

    void showMessageButtons_data();
    void showMessageButtons();
    void showMessageThroughSeam_data();
    void showMessageThroughSeam();
    void iconTypes_data();
    void iconTypes();

    void progressCancel_data();
    void progressCancel();

    void bubbleTipKeys_data();
    void bubbleTipKeys();
    void bubbleTipShownOnce();

    void autoSizeLabelGrows();
    void langTextWidgetFollowsLanguage();

    void screenshots();

private:
    /* Made anew in init and released in cleanup. Only forward-declared here, so the constructor
       and destructor are defined in the .cpp. */
    std::unique_ptr<TestEnv> m_env;
};
