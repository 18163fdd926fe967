#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

// The hidden window that owns and wires every other part of the program.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    // Leaves the program through the normal exit path.
    void onExit();

private:
    void applySettingsDefaults();

    std::unique_ptr<Ui::MainWindow> ui;
};
