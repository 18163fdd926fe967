#pragma once

#include "dlgframelesswindow.h"

#include <QUrl>
#include <QVector>

#include <functional>
#include <memory>

namespace Ui {
class DlgSetting;
}
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The settings dialog: cache folder, screen layout, interface language, start
// with the system, feedback. Every show reloads the controls from the
// settings, so an edit that was not confirmed is forgotten. Confirming writes
// what changed and reports it as a list of change codes; a new cache folder
// is only reported (the main window runs the migration).
class DlgSetting final : public DlgFramelessWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlgSetting)
public:
    // Codes in the change list of settingChange.
    enum Change : int {
        AutoRunChanged = 0,
        LanguageChanged = 1,
        ScreenChanged = 2,
    };

    explicit DlgSetting(QWidget *parent = nullptr);
    ~DlgSetting() override;

    // Fills every control from the settings.
    void loadFromSettings();
    // The screen part of loadFromSettings: the section is hidden with fewer
    // than two screens.
    void refreshScreens();
    // Asks for a new cache folder until the answer is usable or the user
    // gives up; true with the folder in path.
    bool chooseDirectory(QString &path);

    // The feedback page with the program's, the system's and the user's
    // details in its query.
    static QUrl feedbackUrl();

    // The change list of the last confirmation.
    const QVector<int> &changedSettings() const { return m_changedSettings; }

    // Test seams, for the GUI thread only. The folder question normally runs
    // QFileDialog::getExistingDirectory(parent, caption, start); the free
    // space is normally that of the volume holding a path. Pass an empty
    // function to restore the real one.
    using DirectoryProvider = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;
    static void setDirectoryProvider(DirectoryProvider provider);
    using FreeSpaceProvider = std::function<quint64(const QString &path)>;
    static void setFreeSpaceProvider(FreeSpaceProvider provider);

    QRadioButton *autoRunButton() const;
    QRadioButton *singleScreenButton() const;
    QRadioButton *multiScreenButton() const;
    QComboBox *screenList() const;
    QComboBox *languageList() const;
    QLineEdit *directoryEdit() const;
    QWidget *screenSection() const;
    QPushButton *button(const char *objectName) const;

signals:
    void settingChange(QVector<int> ChangedSettingList);
    void resourceDirChange(QString strNewDir);
    void checkUpdate();

public slots:
    void onBtnOk();
    void onBtnCancel();
    void onBtnSubmit();
    void onBtnChangeDir();
    void onBtnCheckUpdate();
    void onScreenStyleChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // True when a folder chosen for the cache is the current cache, lies
    // inside it, or becomes it once the cache folder name is appended.
    static bool isInvalidTarget(const QString &answer, const QString &current);

    std::unique_ptr<Ui::DlgSetting> ui;
    QVector<int> m_changedSettings;
};
