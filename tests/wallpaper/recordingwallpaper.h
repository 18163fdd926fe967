#pragma once

#include "wallpaper/wallpaper.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QTimer>

// One event as a page received it.
struct PageEventRecord
{
    int window = 0;
    QString type;
    QJsonValue data;
    QString function;
};

// A real wallpaper window that keeps the events sent to its page instead of
// running a browser, and reports page progress on demand the way the web
// wallpaper does.
class RecordingWallPaper final : public WallPaper
{
public:
    RecordingWallPaper(QScreen *screen, QList<PageEventRecord> *log)
        : WallPaper(screen)
        , m_log(log)
        , m_id(++s_lastId)
    {
    }

    int id() const { return m_id; }
    int loads() const { return m_loads; }
    // Whether the page was loaded with sound (its address's volume).
    bool voicedAtLoad() const { return m_voicedAtLoad; }

    // Reports the page loaded that long after each load, as a page would,
    // and logs it as a "(loaded)" record; negative (the default) leaves it
    // to the test.
    void setAutoLoad(int delayMs) { m_autoLoadMs = delayMs; }

    void loadContent() override
    {
        ++m_loads;
        m_voicedAtLoad = pageVoiced();
        if (m_autoLoadMs >= 0) {
            QTimer::singleShot(m_autoLoadMs, this, [this] {
                m_log->append({m_id, QStringLiteral("(loaded)"), QJsonValue(), QString()});
                reportLoaded();
            });
        }
    }

    void publishToPage(const QString &argument, const QString &function) override
    {
        const QJsonObject event = QJsonDocument::fromJson(argument.toUtf8()).object();
        m_log->append(
            {m_id, event.value(QStringLiteral("type")).toString(), event.value(QStringLiteral("data")), function});
    }

    void reportLoaded()
    {
        setReady(true);
        emit htmlLoadStatusChange(0);
    }

    void reportPlayLimit(const QString &playMessage)
    {
        setReady(true);
        emit htmlLoadStatusChange(1, playMessage);
    }

    // Hands out frames to windows on other screens, as a page drawn in
    // software does. A frame is its left half in left, its right half in
    // right; showFrame() draws a new one.
    void setSharesFrames(bool shares) { m_sharesFrames = shares; }
    bool sharesFrames() const override { return m_sharesFrames; }
    void showFrame(QColor left, QColor right)
    {
        m_left = left;
        m_right = right;
        ++m_frames;
        emit frameShown();
    }
    bool paintFrame(QPainter *painter) override
    {
        if (!m_frames)
            return false;
        painter->fillRect(0, 0, width() / 2, height(), m_left);
        painter->fillRect(width() / 2, 0, width() - width() / 2, height(), m_right);
        return true;
    }

    // Tells its own screen covered or not, as a window on a Wayland output
    // does, and keeps what the manager makes of it; its copies on other
    // screens are windows of this kind too, without a page.
    void reportCovered(bool covered)
    {
        m_ownCoverage = true;
        m_covered = covered;
        emit coverageChanged();
    }
    bool reportsOwnCoverage() const override { return m_ownCoverage; }
    bool isCovered(const QRect &area) const override { return m_ownCoverage ? m_covered : WallPaper::isCovered(area); }
    void setPaused(bool paused) override { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    void setCopiesReportCoverage(bool report) { m_copiesReportCoverage = report; }
    WallPaper *createMirror(QScreen *screen) override
    {
        if (!m_copiesReportCoverage)
            return WallPaper::createMirror(screen);
        auto *copy = new RecordingWallPaper(screen, m_log);
        copy->m_source = this;
        copy->m_ownCoverage = true;
        return copy;
    }
    WallPaper *frameSource() const override { return m_source; }

private:
    QList<PageEventRecord> *m_log;
    QPointer<WallPaper> m_source;
    bool m_ownCoverage = false;
    bool m_covered = false;
    bool m_paused = false;
    bool m_copiesReportCoverage = false;
    int m_loads = 0;
    bool m_voicedAtLoad = false;
    int m_autoLoadMs = -1;
    bool m_sharesFrames = false;
    int m_frames = 0;
    QColor m_left;
    QColor m_right;
    int m_id;
    static inline int s_lastId = 0;
};

// "TYPE@window" for each record, optionally only of the given types.
inline QStringList describe(const QList<PageEventRecord> &log, const QStringList &types = {})
{
    QStringList lines;
    for (const PageEventRecord &record : log) {
        if (!types.isEmpty() && !types.contains(record.type))
            continue;
        QString line = record.type + QLatin1Char('@') + QString::number(record.window);
        if (record.type == QLatin1String("VOICE_CHANGED"))
            line += QLatin1Char(':') + QString::number(record.data.toObject().value(QStringLiteral("volume")).toInt());
        if (record.type == QLatin1String("SCREEN_NUM_CHANGE"))
            line += QLatin1Char(':') + QString::number(record.data.toObject().value(QStringLiteral("num")).toInt());
        lines << line;
    }
    return lines;
}
