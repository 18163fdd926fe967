#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

// The tray icon and its menu. Entries carry a key in their data() so they can
// be found again to change their text, icon or visibility.
class SystemTray final : public QSystemTrayIcon
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemTray)
public:
    explicit SystemTray(QWidget *parent = nullptr);
    ~SystemTray() override;

    // Appends an entry whose triggered() calls receiver->slot. Does nothing
    // without a slot, without a text or without a menu.
    template <typename Receiver, typename Slot>
    QAction *addMenuAction(const QString &text, const Receiver *receiver, Slot slot, const QString &iconPath,
                           const QString &key)
    {
        if (!slot || text.isEmpty() || !m_menu)
            return nullptr;
        QAction *action = appendAction(text, iconPath, key);
        connect(action, &QAction::triggered, receiver, slot);
        return action;
    }

    // For every entry with this key: the new text, and the icon when given.
    void setActionText(const QString &key, const QString &text, const QString &iconPath = QString());
    void setActionVisible(const QString &key, bool visible);

signals:
    void leftButtonClick();

public slots:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

private:
    QAction *appendAction(const QString &text, const QString &iconPath, const QString &key);

    QPointer<QMenu> m_menu;
};
