#include "systemtray.h"

#include <QIcon>

SystemTray::SystemTray(QWidget *parent)
    : QSystemTrayIcon(parent)
    , m_menu(new QMenu(parent))
{
    setIcon(QIcon(QStringLiteral(":/pic/icon/icon.ico")));
    setToolTip(tr("Haloscape"));
    connect(this, &QSystemTrayIcon::activated, this, &SystemTray::onActivated);
    setContextMenu(m_menu);
    setVisible(true);
}

SystemTray::~SystemTray()
{
    hide();
    // The menu has no parent widget to take it along.
    if (m_menu && !m_menu->parent())
        delete m_menu;
}

QAction *SystemTray::appendAction(const QString &text, const QString &iconPath, const QString &key)
{
    auto *action = new QAction(QIcon(iconPath), text, this);
    action->setData(key);
    m_menu->addAction(action);
    return action;
}

void SystemTray::setActionText(const QString &key, const QString &text, const QString &iconPath)
{
    if (!m_menu)
        return;
    for (QAction *action : m_menu->actions()) {
        if (action->data().toString() != key)
            continue;
        action->setText(text);
        if (!iconPath.isEmpty())
            action->setIcon(QIcon(iconPath));
    }
}

void SystemTray::setActionVisible(const QString &key, bool visible)
{
    if (!m_menu)
        return;
    for (QAction *action : m_menu->actions()) {
        if (action->data().toString() == key)
            action->setVisible(visible);
    }
}

void SystemTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A single left click goes straight to the wallpaper choice.
    if (reason == QSystemTrayIcon::Trigger) {
        emit leftButtonClick();
        return;
    }
    if (!m_menu || reason != QSystemTrayIcon::DoubleClick)
        return;
    // Open the menu above the icon; a right click is served by Qt itself.
    const QRect iconArea = geometry();
    m_menu->move(iconArea.x(), iconArea.y() - 160);
    m_menu->show();
}
