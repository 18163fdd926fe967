/*
 * Turns the changed videos of one wallpaper or one game-video group into a single download group
 * and reports only that group's outcome. A prepare call fills the item list from catalogue data
 * and queues it; start() releases it. Each task listens to every group's finish and error signals
 * from the shared download manager and filters them by its own group id, answering with its own
 * task id.
 */
#include "updatetask.h"

#include "config/settingconfig.h"
#include "download/downloadmanager.h"
#include "download/taskmodel.h"
#include "update/datacenter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

namespace {
// Task ids grow for the life of the process; the first task gets 0.
int s_nextTaskId = 0;
} // namespace

// Ids come from a process-wide counter, so two tasks never share one, even after earlier tasks are
// gone.
UpdateTask::UpdateTask(QObject *parent)
    : QObject(parent)
    , m_taskId(s_nextTaskId++)
{
    // Connected at construction, so a task hears group outcomes even before it has a group; the
    // group id stays -1 until queue() runs.
    DownloadManager *manager = DownloadManager::instance();
    connect(manager, &DownloadManager::finish, this, &UpdateTask::onDownloadTaskFinish);
    connect(manager, &DownloadManager::error, this, &UpdateTask::onDownloadTaskError);
}

UpdateTask::~UpdateTask() = default;

// Clears the item list first, so an earlier prepare call never leaves items behind.
bool UpdateTask::prepareVeskTask(const QJsonObject &resource)
{
    m_items.clear();
    SettingConfig *config = SettingConfig::instance();
    const QString style = resource.value(QLatin1String("style")).toString();
    const int status = config->getDownloadStatus(style);
    const QJsonArray videos = resource.value(QLatin1String("videos")).toArray();
    for (const QJsonValue &value : videos) {
        const QJsonObject video = value.toObject();
        const QUrl url(video.value(QLatin1String("video")).toString());
        // A file counts as missing only for a wallpaper whose download status is Complete. A
        // partly downloaded wallpaper queues nothing here. The name checked on disk is the last
        // part of the video address; an address ending in clip2.mp4 is looked for as clip2.mp4 in
        // the wallpaper's folder.
        if (status == DownloadStatus::Complete && !QFileInfo::exists(config->veskFilePath(style, url.fileName()))) {
            m_items.append({url.toString(), video.value(QLatin1String("sign")).toString(),
                            video.value(QLatin1String("size")).toString(),
                            video.value(QLatin1String("key")).toString()});
        }
    }
    return queue(config->veskPath(style));
}

bool UpdateTask::prepareGameTask(const QJsonObject &group)
{
    m_items.clear();
    const QJsonArray videos = group.value(QLatin1String("videos")).toArray();
    for (const QJsonValue &value : videos) {
        const QJsonObject video = value.toObject();
        const QString vid = video.value(QLatin1String("vid")).toString();
        const QString address = video.value(QLatin1String("video")).toString();
        // An empty path means the user has no copy of this video, so it is skipped.
        const QString localPath = DataCenter::instance()->gameVideoPath(vid);
        // Only a video the user has, whose catalogue entry now names another file.
        if (localPath.isEmpty() || !QFileInfo::exists(localPath) ||
            QFileInfo(localPath).fileName() == QUrl(address).fileName())
            continue;
        m_items.append({address, video.value(QLatin1String("sign")).toString(),
                        video.value(QLatin1String("size")).toString(), video.value(QLatin1String("key")).toString()});
    }
    return queue(SettingConfig::instance()->gamePath());
}

// With no items, no group is made and m_groupId keeps its last value.
bool UpdateTask::queue(const QString &targetDir)
{
    if (m_items.isEmpty())
        return false;
    QList<TaskModel *> models;
    for (const DownloadItem &item : qAsConst(m_items)) {
        auto *model = new TaskModel(this);
        bool ok = false;
        // The catalogue size is text. "1048576" gives 1048576; an empty or non-numeric size gives
        // 0.
        const qint64 size = item.size.toLongLong(&ok);
        model->setTaskInfo(item.url, targetDir, item.sign, ok ? size : 0);
        models.append(model);
    }
    // The manager owns the group id. The models are children of this task, so they are deleted
    // with it.
    m_groupId = DownloadManager::instance()->addTasks(models);
    // Files already on their way elsewhere (the resource manager) are not
    // queued twice; a group left empty would never report its end.
    return DownloadManager::instance()->taskCount(m_groupId) > 0;
}

void UpdateTask::start()
{
    DownloadManager::instance()->startGroup(m_groupId);
}

void UpdateTask::onDownloadTaskFinish(int nGroupId)
{
    if (nGroupId == m_groupId)
        emit taskUpdateFinish(m_taskId);
}

// Only the group id is used. The error code, message and model are ignored.
void UpdateTask::onDownloadTaskError(int, QString, int groupId, TaskModel *)
{
    if (groupId != m_groupId)
        return;
    // One failed file ends the whole group.
    DownloadManager::instance()->removeGroup(m_groupId);
    emit taskUpdateError(m_taskId);
}

#include "moc_updatetask.cpp"
