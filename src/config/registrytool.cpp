/*
 * Keeps the start-with-session state and the device identifiers outside config.ini, with one
 * implementation per platform behind the same static methods. On Windows readValue and writeValue
 * reach registry string values; elsewhere they reach per-user native QSettings files, and start-up
 * is an XDG autostart desktop entry that is written and parsed by hand. isAutoRun both reports and
 * repairs: when the stored command differs from autoRunCommand it stores the current one.
 * deviceUuid builds an identifier on first use and stores it through writeUuid, so later calls
 * read it back.
 */
#include "registrytool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#ifdef Q_OS_WIN
#include "config/win32system.h"
#endif

namespace {
// Value name of the stored device identifier, used on both platforms.
constexpr auto UuidValue = "UUID";
constexpr auto SdkDeviceIdValue = "BRENLOSDK_DEVICE_ID";

#ifdef Q_OS_WIN
constexpr auto RunKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr auto RunValue = "Haloscape";
constexpr auto UuidKey = "HKEY_CURRENT_USER\\Software\\Brenlo\\Haloscape";
constexpr auto SdkKey = "HKEY_CURRENT_USER\\Software\\BrenloSDK";

// String values in the 64-bit view of the registry.
QString readValue(const char *key, const char *name)
{
    return QString::fromStdWString(Win32System::readRegistryString(QString::fromLatin1(key).toStdWString(),
                                                                   QString::fromLatin1(name).toStdWString()));
}

void writeValue(const char *key, const char *name, const QString &value)
{
    Win32System::writeRegistryString(QString::fromLatin1(key).toStdWString(), QString::fromLatin1(name).toStdWString(),
                                     value.toStdWString());
}
#else
// The only group readAutostartEntry takes keys from; lines under any other group are skipped.
constexpr auto DesktopGroup = "Desktop Entry";

// The identifiers live in the user's native settings: ~/.config/Brenlo/Haloscape.conf
// and ~/.config/Brenlo/BrenloSDK.conf.
QString readValue(const char *application, const char *name)
{
    // The application name picks the settings file under the organisation folder, so each
    // identifier store is its own file.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brenlo"),
                    QString::fromLatin1(application));
    return store.value(QString::fromLatin1(name)).toString();
}

void writeValue(const char *application, const char *name, const QString &value)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brenlo"),
                    QString::fromLatin1(application));
    store.setValue(QString::fromLatin1(name), value);
}

// Here the "key" passed to readValue and writeValue is an application name, which names the
// settings file, not a registry path.
constexpr auto UuidKey = "Haloscape";
constexpr auto SdkKey = "BrenloSDK";

// Quotes a path for the Exec key of a desktop entry.
QString quotedExec(const QString &path)
{
    QString escaped = path;
    // Backslash is escaped first, so the backslashes added for the other characters are not
    // doubled. Example: /opt/a"b becomes "/opt/a\"b".
    for (const char c : {'\\', '"', '`', '$'})
        escaped.replace(QLatin1Char(c), QStringLiteral("\\") + QLatin1Char(c));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void writeAutostartEntry(const QString &exec, bool hidden)
{
    const QString path = RegistryTool::autostartFilePath();
    // The autostart folder may not exist yet on a fresh account; without it the save file could
    // not be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Desktop entries are not INI files as QSettings writes them (it would
    // escape the group's blank and the Exec quotes), so write it by hand.
    QSaveFile file(path);
    // On a failed open nothing is written and any existing entry stays as it was, since QSaveFile
    // replaces the target only on commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Haloscape\n";
    text += "Comment=Live wallpaper\n";
    text += "Exec=" + exec.toUtf8() + "\n";
    text += "Icon=haloscape\n";
    text += "Terminal=false\n";
    // Both keys are written so desktops that read either one agree on whether the entry is active.
    text += "X-GNOME-Autostart-enabled=" + QByteArray(hidden ? "false" : "true") + "\n";
    text += "Hidden=" + QByteArray(hidden ? "true" : "false") + "\n";
    file.write(text);
    // The rename happens here; until then a reader still sees the previous entry whole.
    file.commit();
}

// What readAutostartEntry found: exists is true once the file opened, even when it holds no Exec
// key.
struct AutostartEntry
{
    bool exists = false;
    QString exec;
    bool hidden = false;
};

AutostartEntry readAutostartEntry()
{
    AutostartEntry entry;
    QFile file(RegistryTool::autostartFilePath());
    // A missing or unreadable file yields exists false, which isAutoRun reads as off.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    entry.exists = true;
    bool inDesktopGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header line switches the state, so only keys between the Desktop Entry header
            // and the next header count.
            inDesktopGroup = line == QLatin1Char('[') + QLatin1String(DesktopGroup) + QLatin1Char(']');
            continue;
        }
        if (!inDesktopGroup)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' (blank lines, comments) carry no key and are skipped.
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A key met twice keeps its last value, as the loop overwrites without checking.
        if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return entry;
}
#endif
} // namespace

#ifdef Q_OS_WIN
QString RegistryTool::autoRunCommand()
{
    // Qt gives forward slashes; the stored command uses native separators so it compares equal to
    // what autoRunCommand builds next time.
    return QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool RegistryTool::isAutoRun()
{
    const QString stored = readValue(RunKey, RunValue);
    // setAutoRun(false) stores an empty value, so empty means off here.
    if (stored.isEmpty())
        return false;
    // A moved installation repairs its entry whenever the state is read.
    const QString current = autoRunCommand();
    if (stored != current)
        writeValue(RunKey, RunValue, current);
    return true;
}

void RegistryTool::setAutoRun(bool on)
{
    // Off writes an empty string rather than removing the value; isAutoRun treats that as off.
    writeValue(RunKey, RunValue, on ? autoRunCommand() : QString());
}
#else
QString RegistryTool::autostartFilePath()
{
    QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config.
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/haloscape.desktop");
}

QString RegistryTool::autoRunCommand()
{
    // Quoted with quotedExec, so isAutoRun compares it against the Exec value as written to the
    // file.
    return quotedExec(QCoreApplication::applicationFilePath());
}

bool RegistryTool::isAutoRun()
{
    const AutostartEntry entry = readAutostartEntry();
    // A hidden entry, or one without a command, counts as off even though the file exists.
    if (!entry.exists || entry.hidden || entry.exec.isEmpty())
        return false;
    // A moved installation repairs its entry whenever the state is read.
    const QString current = autoRunCommand();
    if (entry.exec != current)
        writeAutostartEntry(current, false);
    return true;
}

void RegistryTool::setAutoRun(bool on)
{
    // Off keeps the entry and hides it, as the desktop's own settings do.
    writeAutostartEntry(autoRunCommand(), !on);
}
#endif

QString RegistryTool::readUuid()
{
    return readValue(UuidKey, UuidValue);
}

void RegistryTool::writeUuid(const QString &uuid)
{
    // An empty identifier is ignored, so this call can never erase a stored one.
    if (uuid.isEmpty())
        return;
    writeValue(UuidKey, UuidValue, uuid);
}

QString RegistryTool::deviceUuid()
{
    const QString stored = readUuid();
    if (!stored.isEmpty())
        return stored;
    // The machine's own identifier is preferred; a random UUID serves only when the platform gives
    // none.
    QString id = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (id.isEmpty())
        id = QString::fromLatin1(QUuid::createUuid().toByteArray());
    // Braces and dashes are stripped, so a UUID such as {1234-ab} becomes 1234ab before the
    // millisecond count is appended.
    id.remove(QRegularExpression(QStringLiteral("[-{}]")));
    id += QStringLiteral("%1").arg(QDateTime::currentDateTime().toMSecsSinceEpoch());
    // Stored at once, so every later call returns this same value from readUuid.
    writeUuid(id);
    return id;
}

QString RegistryTool::readSdkDeviceId()
{
    // Only read here; this class never writes the SDK's identifier.
    return readValue(SdkKey, SdkDeviceIdValue);
}
