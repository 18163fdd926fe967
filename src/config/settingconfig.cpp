/*
 * Implements the process-wide settings store: one QSettings object over config.ini, created lazily
 * by instance() and guarded by a mutex, because the current group is per-object state in
 * QSettings. Typed getters and setters go through read and write, which enter and leave a group
 * around each access. Path helpers compose cache paths from cache_dir at call time, so a changed
 * cache_dir applies to the next call. Where config.ini, the default cache and the log live is
 * decided by resolveLocations, from inputs that currentLocations gathers afresh on every call.
 */
#include "settingconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

namespace {
constexpr auto ConfigFileName = "config.ini";
constexpr auto CacheFolderName = "haloscapecache";
constexpr auto LogFolderName = "log";
constexpr auto ConfigDirEnv = "HALOSCAPE_CONFIG_DIR";

std::atomic<SettingConfig *> s_instance{nullptr};
// Serialises creation and resetForTests; ordinary reads of s_instance take no lock.
QMutex s_creationMutex;

bool isWritableDirectory(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}
} // namespace

SettingConfig *SettingConfig::instance()
{
    // Double-checked creation: the acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees the finished object.
    SettingConfig *store = s_instance.load(std::memory_order_acquire);
    if (!store) {
        QMutexLocker locker(&s_creationMutex);
        // Checked again under the lock, since another thread may have created the store between
        // the first load and taking the lock.
        store = s_instance.load(std::memory_order_relaxed);
        if (!store) {
            store = new SettingConfig;
            s_instance.store(store, std::memory_order_release);
        }
    }
    return store;
}

void SettingConfig::resetForTests()
{
    QMutexLocker locker(&s_creationMutex);
    // Clears the pointer and deletes the store together, so the next instance() builds a new one
    // that opens the file again.
    delete s_instance.exchange(nullptr);
}

SettingConfig::SettingConfig()
{
    const QString dir = configDirectory();
    // The folder may not exist yet, for example a fresh per-user configuration folder; QSettings
    // cannot create the file without it.
    QDir().mkpath(dir);
    m_settings = std::make_unique<QSettings>(QDir(dir).filePath(ConfigFileName), QSettings::IniFormat);
    // Write through a temporary file and a rename, so a crash never leaves a
    // half-written config.ini behind.
    m_settings->setAtomicSyncRequired(true);
}

SettingConfig::~SettingConfig()
{
    // Locked so a read or write running on another thread does not use the QSettings object as it
    // is destroyed.
    QMutexLocker locker(&m_mutex);
    m_settings.reset();
}

QVariant SettingConfig::read(const QString &group, const QString &key, const QVariant &defaultValue)
{
    QMutexLocker locker(&m_mutex);
    // The group stays set on the shared QSettings object until endGroup, which is why the whole
    // sequence runs under the mutex; without it two threads could nest their groups.
    m_settings->beginGroup(group);
    QVariant result = m_settings->value(key, defaultValue);
    m_settings->endGroup();
    return result;
}

void SettingConfig::write(const QString &group, const QString &key, const QVariant &value)
{
    QMutexLocker locker(&m_mutex);
    if (!m_settings)
        return;
    m_settings->beginGroup(group);
    m_settings->setValue(key, value);
    m_settings->endGroup();
}

bool SettingConfig::getBoolValue(const QString &group, const QString &key, bool defaultValue)
{
    // Without a store each getter returns its own fallback: false here, MissingInt for integers,
    // an empty text for strings.
    if (!m_settings)
        return false;
    return read(group, key, defaultValue).toBool();
}

int SettingConfig::getIntValue(const QString &group, const QString &key, int defaultValue)
{
    if (!m_settings)
        return MissingInt;
    return read(group, key, defaultValue).toInt();
}

QString SettingConfig::getStringValue(const QString &group, const QString &key, const QString &defaultValue)
{
    if (!m_settings)
        return QString();
    return read(group, key, defaultValue).toString();
}

void SettingConfig::setBoolValue(const QString &group, const QString &key, bool value)
{
    write(group, key, value);
}

void SettingConfig::setIntValue(const QString &group, const QString &key, int value)
{
    write(group, key, value);
}

void SettingConfig::setStringValue(const QString &group, const QString &key, const QString &value)
{
    write(group, key, value);
}

QString SettingConfig::getCacheDir()
{
    return value(Settings::CacheDir);
}

bool SettingConfig::setCacheDir(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    if (!m_settings)
        return false;
    // Written directly instead of through write, so sync and the status check run under the same
    // lock.
    m_settings->beginGroup(Settings::CacheDir.group);
    m_settings->setValue(Settings::CacheDir.name, path);
    m_settings->endGroup();
    // Synced at once so the returned status tells whether the new cache_dir actually reached the
    // disk.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

int SettingConfig::getDownloadStatus(const QString &key)
{
    return getIntValue(SettingGroup::DownloadStatus, key, DownloadStatus::Unknown);
}

void SettingConfig::setDownloadStatus(const QString &key, int status)
{
    setIntValue(SettingGroup::DownloadStatus, key, status);
}

int SettingConfig::getTipStatus(const QString &key)
{
    return getIntValue(SettingGroup::TipStatus, key, 0);
}

void SettingConfig::setTipStatus(const QString &key, int status)
{
    setIntValue(SettingGroup::TipStatus, key, status);
}

bool SettingConfig::isUpdateDeclined(const QString &version)
{
    // The key is built from the version, so declining 2.1 gives SETTING/2.1_tip and leaves other
    // versions unaffected.
    return getBoolValue(SettingGroup::Setting, QStringLiteral("%1_tip").arg(version), false);
}

void SettingConfig::setUpdateDeclined(const QString &version, bool declined)
{
    setBoolValue(SettingGroup::Setting, QStringLiteral("%1_tip").arg(version), declined);
}

int SettingConfig::getCurResType()
{
    return value(Settings::CurSelResType);
}

QString SettingConfig::getCurResId()
{
    return value(Settings::CurSelResId);
}

QString SettingConfig::getCurResKey()
{
    // Example: type 0 with id gray gives 0_gray.
    return QStringLiteral("%1_%2").arg(getCurResType()).arg(getCurResId());
}

void SettingConfig::setCurRes(int type, const QString &id)
{
    setValue(Settings::CurSelResType, type);
    setValue(Settings::CurSelResId, id);
}

// The templates are filled with QString::arg, which replaces the lowest-numbered
// placeholders left: "%1/game/%3" gives <cache>/game/<name>. The multi-argument
// form fills them in one pass, so a "%1" inside a name is kept as it stands.
QString SettingConfig::veskPath(const QString &name)
{
    return QStringLiteral("%1/vesk/%2").arg(getCacheDir(), name);
}

QString SettingConfig::veskFilePath(const QString &dir, const QString &name)
{
    return QStringLiteral("%1/vesk/%2/%3").arg(getCacheDir(), dir, name);
}

QString SettingConfig::gamePath()
{
    return QStringLiteral("%1/game").arg(getCacheDir());
}

QString SettingConfig::gameFilePath(const QString &name)
{
    return QStringLiteral("%1/game/%3").arg(getCacheDir(), name);
}

QString SettingConfig::playerPath(const QString &sub)
{
    QString path = QStringLiteral("%1/player").arg(getCacheDir());
    // An empty sub gives the player folder itself; otherwise one separator is added, so "x" gives
    // <cache>/player/x.
    if (!sub.isEmpty())
        path += QLatin1Char('/') + sub;
    return path;
}

QString SettingConfig::playerDistPath(const QString &suffix)
{
    // The suffix is appended with no separator: "-new" gives <cache>/player/dist-new.
    return QStringLiteral("%1/player/dist").arg(getCacheDir()) + suffix;
}

QString SettingConfig::stateConfigPath(const QString &suffix)
{
    // An empty suffix gives state_config.json; "_b" gives state_config_b.json.
    return QStringLiteral("%1/player/state_config%2.json").arg(getCacheDir(), suffix);
}

QString SettingConfig::updatePath(const QString &name)
{
    const QString dir = QStringLiteral("%1/update").arg(getCacheDir());
    if (name.isEmpty())
        return dir;
    return QStringLiteral("%1/%2").arg(dir, name);
}

void SettingConfig::sync()
{
    QMutexLocker locker(&m_mutex);
    if (m_settings)
        m_settings->sync();
}

QString SettingConfig::fileName() const
{
    // Reads without the mutex; the file name is fixed once the store is built.
    return m_settings ? m_settings->fileName() : QString();
}

QSettings::Status SettingConfig::status()
{
    QMutexLocker locker(&m_mutex);
    // A missing store reports AccessError rather than NoError.
    return m_settings ? m_settings->status() : QSettings::AccessError;
}

SettingConfig::Locations SettingConfig::resolveLocations(const LocationInputs &inputs)
{
    const auto beside = [](const QString &dir) {
        // Config, cache and log folders all sit inside the one given folder.
        return Locations{dir, QDir(dir).filePath(CacheFolderName), QDir(dir).filePath(LogFolderName)};
    };
    // The override wins whatever its state; writability is not checked for it.
    if (!inputs.overrideDir.isEmpty())
        return beside(inputs.overrideDir);
    // The executable's folder is used only when it is writable and carries no installation marker.
    // Example: a portable copy in a writable folder keeps config.ini beside the program; the same
    // folder with install.ini uses the user's folders.
    if (inputs.executableDirWritable && !inputs.installedLayout)
        return beside(inputs.executableDir);
    return {inputs.userConfigDir, QDir(inputs.userCacheDir).filePath(CacheFolderName),
            QDir(inputs.userStateDir).filePath(LogFolderName)};
}

namespace {
// The per-user folder for state that outlives a run but is no setting (the
// log): $XDG_STATE_HOME, else ~/.local/state, with the same organisation and
// application folders Qt uses for the others.
QString userStateDir()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    QString base = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require absolute
    // paths.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    QString dir = base;
    // Empty organisation or application names add no folder level, so no empty path segment is
    // produced.
    if (!QCoreApplication::organizationName().isEmpty())
        dir += QLatin1Char('/') + QCoreApplication::organizationName();
    if (!QCoreApplication::applicationName().isEmpty())
        dir += QLatin1Char('/') + QCoreApplication::applicationName();
    return dir;
#endif
}

SettingConfig::Locations currentLocations()
{
    SettingConfig::LocationInputs inputs;
    inputs.overrideDir = QString::fromLocal8Bit(qgetenv(ConfigDirEnv));
    inputs.executableDir = SettingConfig::executableDir();
    inputs.executableDirWritable = isWritableDirectory(inputs.executableDir);
    // Any entry with the marker's name counts here, not only a regular file.
    inputs.installedLayout =
        QFileInfo::exists(QDir(inputs.executableDir).filePath(QLatin1String(SettingConfig::InstallMarkerName)));
    // These Qt locations depend on the organisation and application names set when this runs.
    inputs.userConfigDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    inputs.userCacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    inputs.userStateDir = userStateDir();
    return SettingConfig::resolveLocations(inputs);
}
} // namespace

QString SettingConfig::configDirectory()
{
    // Each call gathers the inputs again, so a changed environment variable or folder changes the
    // answer on the next call.
    return currentLocations().configDir;
}

QString SettingConfig::defaultCacheDir()
{
    return currentLocations().cacheDir;
}

QString SettingConfig::logDirectory()
{
    return currentLocations().logDir;
}

QString SettingConfig::normalizedCacheRoot(const QString &chosenPath)
{
    // Both separators are accepted, so Windows and Unix paths are both handled.
    const QStringList parts = chosenPath.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    if (!parts.isEmpty() && parts.last() == QLatin1String(CacheFolderName))
        return chosenPath;
    return chosenPath + QLatin1Char('/') + QLatin1String(CacheFolderName);
}

QString SettingConfig::executableDir()
{
    // applicationDirPath needs the application object; the branches below serve earlier callers.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
#endif
    // The last fallback is the working directory, which may differ from the executable's folder.
    return QDir::currentPath();
}
