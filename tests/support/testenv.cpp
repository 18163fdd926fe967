/*
 * Redirects the settings store to a temporary folder through HALOSCAPE_CONFIG_DIR and restores the
 * variable afterwards.
 */
#include "testenv.h"

#include "config/settingconfig.h"

TestEnv::TestEnv()
    : m_previous(qgetenv("HALOSCAPE_CONFIG_DIR"))
{
    qputenv("HALOSCAPE_CONFIG_DIR", m_dir.path().toLocal8Bit());
    SettingConfig::resetForTests();
}

TestEnv::~TestEnv()
{
    SettingConfig::resetForTests();
    // A variable that was set but empty ends up unset.
    if (m_previous.isEmpty())
        qunsetenv("HALOSCAPE_CONFIG_DIR");
    else
        qputenv("HALOSCAPE_CONFIG_DIR", m_previous);
}

void TestEnv::reloadSettings()
{
    SettingConfig::resetForTests();
}

QString binDir()
{
    return QStringLiteral(HALOSCAPE_BIN_DIR);
}

QString sourceDir()
{
    return QStringLiteral(HALOSCAPE_SOURCE_DIR);
}
