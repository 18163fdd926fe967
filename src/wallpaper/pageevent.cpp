/*
 * Builds the JSON text of the events handed to the player page. buildDebugEvent writes its own
 * object with an empty-string "data"; every other builder goes through buildEvent. Each event
 * carries the current time in milliseconds since the epoch, and the text is indented JSON. Several
 * builders also put a time inside "data".
 */
#include "pageevent.h"

#include <QDateTime>
#include <QJsonDocument>

namespace PageEvent {

namespace {
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString toText(const QJsonObject &event)
{
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Indented));
}

QJsonObject timeOnly()
{
    return QJsonObject{{QStringLiteral("time"), now()}};
}
} // namespace

QString buildEvent(const QString &type, const QJsonObject &data)
{
    // QJsonObject keeps its keys sorted, so the text lists "data", then "time", then "type".
    return toText(
        QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("time"), now()}, {QStringLiteral("data"), data}});
}

QString buildStartEvent()
{
    return buildEvent(QStringLiteral("START"), timeOnly());
}

QString buildSyncEvent(const QString &playMessage)
{
    // Text that fails to parse, is not an object, or has a non-object "data" gives {}. For
    // example, {"data":{"a":1}} yields {"a":1} and [1] yields {}.
    const QJsonDocument message = QJsonDocument::fromJson(playMessage.toUtf8());
    const QJsonValue data = message.isObject() ? message.object().value(QStringLiteral("data")) : QJsonValue();
    return buildEvent(QStringLiteral("SYNC"), data.isObject() ? data.toObject() : QJsonObject());
}

QString buildRefreshEvent()
{
    return buildEvent(QStringLiteral("REFRESH"), timeOnly());
}

QString buildScreenNumEvent(int num)
{
    QJsonObject data = timeOnly();
    data.insert(QStringLiteral("num"), num);
    // The data holds the time as well as the count, for example {"num":2,"time":...}.
    return buildEvent(QStringLiteral("SCREEN_NUM_CHANGE"), data);
}

QString buildSwitchThemeEvent(const QString &theme)
{
    return buildEvent(QStringLiteral("SWITCH_THEME"), QJsonObject{{QStringLiteral("theme"), theme}});
}

QString buildSwitchGameVideoEvent(const QString &id, const QString &fileName)
{
    return buildEvent(QStringLiteral("SWITCH_GAMEVIDEO"),
                      QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("filename"), fileName}});
}

QString buildVoiceEvent(bool voiced)
{
    // Sound is sent as a volume of 100 when voiced, else 0.
    return buildEvent(QStringLiteral("VOICE_CHANGED"), QJsonObject{{QStringLiteral("volume"), voiced ? 100 : 0}});
}

QString buildCoverEvent(bool covered)
{
    return buildEvent(covered ? QStringLiteral("COVER") : QStringLiteral("WAKEUP"), QJsonObject());
}

QString buildDebugEvent()
{
    return toText(QJsonObject{{QStringLiteral("type"), QStringLiteral("debug")},
                              {QStringLiteral("time"), now()},
                              {QStringLiteral("data"), QString()}});
}

QString buildSwitchMineEvent(const QString &id, const QString &kind, const QString &source)
{
    return buildEvent(
        QStringLiteral("SWITCH_MINE"),
        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("kind"), kind}, {QStringLiteral("src"), source}});
}

} // namespace PageEvent
