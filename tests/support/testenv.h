#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the settings store at a fresh temporary folder for the life of the
// object, so a test starts from a new installation and leaves nothing behind.
class TestEnv final
{
public:
    TestEnv();
    ~TestEnv();

    QString configDir() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Forgets the store so the next access reads config.ini again.
    static void reloadSettings();

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// The folder of the program's executables in the build tree.
QString binDir();
QString sourceDir();
