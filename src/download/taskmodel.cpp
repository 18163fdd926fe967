/*
 * Holds one download's URL, save folder, checksum, size, group and finished flag, and derives the
 * local file name and path from the URL and folder.
 */
#include "taskmodel.h"

#include <QDir>
#include <QUrl>

TaskModel::TaskModel(QObject *parent)
    : QObject(parent)
{
}

// Copies only these data fields; the QObject base, with its parent, is left as it was.
TaskModel &TaskModel::operator=(const TaskModel &other)
{
    if (this != &other) {
        m_url = other.m_url;
        m_md5 = other.m_md5;
        m_savePath = other.m_savePath;
        m_groupId = other.m_groupId;
        m_fileSize = other.m_fileSize;
        m_isFinished = other.m_isFinished;
    }
    return *this;
}

void TaskModel::setTaskInfo(const QString &url, const QString &savePath, const QString &md5, qint64 fileSize)
{
    m_url = url;
    m_savePath = savePath;
    m_md5 = md5;
    m_fileSize = fileSize;
}

QString TaskModel::fileName() const
{
    return QUrl(m_url).fileName();
}

QString TaskModel::filePath() const
{
    // Joined by hand: QDir takes a name that starts with ':' for a Qt
    // resource path and would hand it back alone.
    const QString name = fileName();
    const QString folder = QDir(m_savePath).absolutePath();
    // An empty name, as for a URL ending in '/', gives the folder alone; folder /tmp/d and name
    // a.zip give /tmp/d/a.zip.
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

void TaskModel::setGroupId(int groupId)
{
    m_groupId = groupId;
}

void TaskModel::setFinished()
{
    m_isFinished = true;
}

void TaskModel::setFileSize(qint64 fileSize)
{
    if (fileSize > 0)
        m_fileSize = fileSize;
}
