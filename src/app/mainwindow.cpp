#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "config/settingconfig.h"

#include <QApplication>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
{
    ui->setupUi(this);
    applySettingsDefaults();
}

MainWindow::~MainWindow() = default;

void MainWindow::applySettingsDefaults()
{
    SettingConfig *config = SettingConfig::instance();
    if (config->getCacheDir().isEmpty())
        config->setCacheDir(SettingConfig::defaultCacheDir());
    config->setValue(Settings::IsUserUpdate, false);
}

void MainWindow::onExit()
{
    QApplication::quit();
}
