#pragma once

#include "mine/mineinspector.h"
#include "mine/minewallpaper.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class MineCopyWorker;
class QThread;

// Adds the user's own wallpapers, one after the other: tells what a path or
// address is, lets the engine judge videos and pictures before anything is
// copied, copies files and page folders into <cache>/mine/<id>/ with
// progress, makes the cover and only then lists the wallpaper. Whatever goes
// wrong, nothing half-copied is listed or left behind.
class MineImporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MineImporter)
public:
    enum class Error : int {
        None,
        Missing,
        Unsupported,
        NotPlayable,
        NoStartPage,
        InsecureAddress,
        DiskFull,
        SourceChanged,
        WriteFailed,
        Cancelled,
    };
    Q_ENUM(Error)

    // The importer does not own the inspector.
    explicit MineImporter(MineInspector *inspector, QObject *parent = nullptr);
    ~MineImporter() override;

    // Queues one addition of a local path (file or folder, or a file:// URL)
    // or an https address; the returned ticket comes back with finished.
    int add(const QString &pathOrAddress);
    bool isBusy() const { return m_current.ticket != 0 || !m_queue.isEmpty(); }
    // The name the running addition was announced with (started), if any.
    QString currentName() const { return m_current.shownName; }
    // Stops the addition under way; queued ones go on.
    void cancelCurrent();

    // What a path or address would be added as; the path made absolute and
    // an address in its normal form in *normalized.
    static Error classify(const QString &pathOrAddress, MineWallpaper::Kind *kind, QString *normalized);
    // Only https, and http to this machine itself, which is as private.
    static bool isAllowedAddress(const QUrl &url);
    // The text the interface shows for an error.
    static QString errorText(Error error);

signals:
    void started(int ticket, const QString &name);
    void progress(qint64 done, qint64 total);
    // id is the new wallpaper's, empty when error is not None.
    void finished(int ticket, const QString &id, int error, const QString &detail);
    void busyChanged(bool busy);

private:
    struct Job
    {
        int ticket = 0;
        QString source;
        MineWallpaper wallpaper;
        MineInspector::Result inspection;
        QString partFolder;
        QString shownName;
    };

    void startNext();
    void inspectSource();
    void copy();
    void onCopyFinished(int result, const QString &detail);
    void renderPageCover();
    void complete();
    void fail(Error error, const QString &detail = QString());
    void endJob();

    MineInspector *m_inspector;
    QQueue<Job> m_queue;
    Job m_current;
    int m_nextTicket = 1;
    QThread *m_thread = nullptr;
    QPointer<MineCopyWorker> m_worker;
    // Bumped with every job, so a late inspection of an ended job is ignored.
    quint64 m_generation = 0;
};
