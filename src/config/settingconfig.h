#pragma once

#include "settingkeys.h"

#include <QMutex>
#include <QSettings>
#include <QString>

#include <memory>
#include <type_traits>

// The process-wide settings store over config.ini, and the helpers that
// derive every cache path from cache_dir at the moment of the call.
class SettingConfig final
{
public:
    static SettingConfig *instance();

    // Values the getters return when the store object does not exist.
    static constexpr int MissingInt = -999;

    bool getBoolValue(const QString &group, const QString &key, bool defaultValue);
    int getIntValue(const QString &group, const QString &key, int defaultValue);
    QString getStringValue(const QString &group, const QString &key, const QString &defaultValue);
    void setBoolValue(const QString &group, const QString &key, bool value);
    void setIntValue(const QString &group, const QString &key, int value);
    void setStringValue(const QString &group, const QString &key, const QString &value);

    // Typed access through the key table of settingkeys.h.
    template <typename T>
    T value(const SettingKey<T> &key)
    {
        if constexpr (std::is_same_v<T, bool>)
            return getBoolValue(key.group, key.name, key.defaultValue);
        else if constexpr (std::is_same_v<T, int>)
            return getIntValue(key.group, key.name, key.defaultValue);
        else
            return getStringValue(key.group, key.name, key.defaultValue);
    }
    template <typename T>
    void setValue(const SettingKey<T> &key, const T &value)
    {
        if constexpr (std::is_same_v<T, bool>)
            setBoolValue(key.group, key.name, value);
        else if constexpr (std::is_same_v<T, int>)
            setIntValue(key.group, key.name, value);
        else
            setStringValue(key.group, key.name, value);
    }

    QString getCacheDir();
    bool setCacheDir(const QString &path);

    int getDownloadStatus(const QString &key);
    void setDownloadStatus(const QString &key, int status);
    int getTipStatus(const QString &key);
    void setTipStatus(const QString &key, int status);
    // SETTING/<version>_tip: the user declined the update to that version.
    bool isUpdateDeclined(const QString &version);
    void setUpdateDeclined(const QString &version, bool declined);

    int getCurResType();
    QString getCurResId();
    QString getCurResKey();
    void setCurRes(int type, const QString &id);

    QString veskPath(const QString &name);
    QString veskFilePath(const QString &dir, const QString &name);
    QString gamePath();
    QString gameFilePath(const QString &name);
    QString playerPath(const QString &sub = QString());
    QString playerDistPath(const QString &suffix = QString());
    QString stateConfigPath(const QString &suffix = QString());
    QString updatePath(const QString &name = QString());

    // Writes pending changes to disk now.
    void sync();
    QString fileName() const;
    QSettings::Status status();

    // Where config.ini lives: the override when set, else the executable's
    // folder when it is writable and not an installation (a portable copy or
    // the build tree), else the per-user configuration folder.
    static QString configDirectory();
    // The cache root used when cache_dir is empty.
    static QString defaultCacheDir();
    // The folder of the program's log file.
    static QString logDirectory();
    // The decision behind all three, with every input given, so it can be tested.
    struct LocationInputs
    {
        QString overrideDir;
        QString executableDir;
        bool executableDirWritable = false;
        // install.ini beside the executable: an installation keeps its
        // settings, cache and log in the user's folders.
        bool installedLayout = false;
        QString userConfigDir;
        QString userCacheDir;
        QString userStateDir;
    };
    struct Locations
    {
        QString configDir;
        QString cacheDir;
        QString logDir;
    };
    static Locations resolveLocations(const LocationInputs &inputs);
    // The marker file that makes a folder an installation.
    static constexpr const char *InstallMarkerName = "install.ini";
    // A user-chosen cache location always ends in a folder named haloscapecache.
    static QString normalizedCacheRoot(const QString &chosenPath);
    // The folder of the running executable; usable before QCoreApplication exists.
    static QString executableDir();

    // Drops the store so the next instance() opens the file again (tests only).
    static void resetForTests();

    ~SettingConfig();

private:
    SettingConfig();
    Q_DISABLE_COPY_MOVE(SettingConfig)

    QVariant read(const QString &group, const QString &key, const QVariant &defaultValue);
    void write(const QString &group, const QString &key, const QVariant &value);

    QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
