#pragma once

#include <QString>

// Machine- and user-wide facts kept outside config.ini: start with the
// session, and the device identifiers. On Windows they live in the registry;
// on Linux start-up is an XDG autostart entry and the identifiers live in the
// user's native settings file.
class RegistryTool final
{
public:
    static bool isAutoRun();
    static void setAutoRun(bool on);

    static QString readUuid();
    static void writeUuid(const QString &uuid);
    static QString deviceUuid();
    static QString readSdkDeviceId();

    // The command that starts this executable, as the start-up entry stores it.
    static QString autoRunCommand();
#ifndef Q_OS_WIN
    // ~/.config/autostart/haloscape.desktop (XDG_CONFIG_HOME respected).
    static QString autostartFilePath();
#endif
};
