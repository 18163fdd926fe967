#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class WgtResItem;
}
class QButtonGroup;
class QLabel;
class QPushButton;
class TaskModel;

// One file of a wallpaper as the catalogue describes it.
struct ResFileInfo
{
    QUrl url;
    // Expected MD5, hexadecimal.
    QString sign;
    // Size in bytes as decimal text.
    QString size;
    // The file's name within its theme; empty for game videos.
    QString key;
};

// A wallpaper of the catalogue as a tile of the resource manager: cover,
// name in the interface language, sound badge and the download state of its
// files. The user downloads, pauses and resumes the files from the tile and,
// once they are complete, applies the wallpaper with "立即使用".
class WgtResItem : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WgtResItem)
public:
    // What parseData produces and data() hands out.
    struct ItemData
    {
        QMap<QString, QString> names;
        QUrl cover;
        QString id;
        QVector<ResFileInfo> files;
        bool isDefault = false;
        bool voiced = false;
    };

    explicit WgtResItem(QWidget *parent = nullptr);
    ~WgtResItem() override;

    // 0 for an own wallpaper, 1 for a game video.
    virtual int resType() const = 0;
    // "<type>_<id>": tells tiles apart across kinds.
    virtual QString statusKey() const;
    virtual bool isVoiced() const;
    // The tile's data from one catalogue object; sets totalBytes.
    virtual ItemData parseData(const QJsonObject &json) = 0;
    // The catalogue object again, as far as the tile keeps it.
    virtual QJsonObject toJson() const = 0;
    // Where a file of this wallpaper lives in the cache.
    virtual QString filePath(const QString &name) const = 0;

    void setData(const QJsonObject &json);
    ItemData data() const;
    QString id() const { return m_id; }
    bool isDownloading() const;
    // Re-checks the files on disk and redraws, unless a download runs.
    void refreshIfIdle();
    void checkLocalFiles();
    void updateView();
    // Shows the cover, and queues its download when the file is missing.
    bool loadCover();
    // Shows the cached cover or the placeholder; false when the file is missing.
    bool showCover();
    void createDownloadTasks();
    // Starts or resumes the download as the tile's buttons do.
    void startDownload();

    int status() const { return m_status; }
    qint64 totalBytes() const { return m_totalBytes; }
    qint64 doneBytes() const { return m_doneBytes; }
    int fileGroupId() const { return m_fileGroupId; }
    int coverGroupId() const { return m_coverGroupId; }
    QPushButton *checkButton() const;
    QString progressText() const;
    QString nameText() const;

    // The exclusive group that holds every tile's check button, so one tile
    // at most shows as selected across all pages.
    static QButtonGroup *selectionGroup();
    // Whether a download error message is open right now.
    static bool isErrorMessageOpen();
    // The name shown for a language code; empty when the catalogue has none.
    virtual QString nameFor(const QString &code) const;

signals:
    void itemSelected(WgtResItem *pSelItem);
    void resItemUpdateFinish(QString strMarkKey, QJsonObject objDate);

protected slots:
    void onBtnPlayPauseChecked(bool checked);
    void onSetCurToWin();
    void onBtnDownLoadClick();
    void onProgressUpdate(qlonglong nFinish, qlonglong nTotal, int nGroupId);
    void onDownloadFinish(int nGroupId);
    void onDownloadError(int error, QString msg, int groupId, TaskModel *taskModel);
    void onLangueChange(QString strLange);
    void onbtncheckFlagChecked(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // A wallpaper whose files are on disk from the start (the user's own):
    // always complete, nothing to download, no download status kept.
    virtual bool isLocalOnly() const { return false; }

    // The common part of parseData: names, cover, flags and the total size.
    ItemData parseCommon(const QJsonObject &json);
    static ResFileInfo parseFile(const QJsonObject &json);

    QMap<QString, QString> m_names;
    QUrl m_cover;
    QString m_id;
    QVector<ResFileInfo> m_files;
    bool m_isDefault = false;
    bool m_voiced = false;
    qint64 m_totalBytes = 0;

private:
    void writeStatus();
    void showProgress(qint64 done, qint64 total);
    void showName(const QString &code);
    void resetShade();
    void setShadeCut(bool cut);
    // The sound badge keeps its corner and grows with its text.
    void fitVoicedBadge();
    void setPlayPauseChecked(bool checked);
    bool isHovered() const;
    // Whether the files may be written where the catalogue puts them.
    bool hasSafePaths() const;

    std::unique_ptr<Ui::WgtResItem> ui;
    qint64 m_doneBytes = 0;
    int m_status = 0;
    int m_fileGroupId = -1;
    int m_coverGroupId = -1;
};
