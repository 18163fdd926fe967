#pragma once

#include <QJsonObject>
#include <QString>

// The events the program sends to the player page. Each builder returns the
// event as JSON text: {"type": ..., "time": <ms since the epoch>, "data": ...}.
namespace PageEvent {
// The page function every native-to-page event is handed to.
inline constexpr const char *PublishFunction = "HaloscapeJSSDK.publish";

QString buildEvent(const QString &type, const QJsonObject &data);
QString buildStartEvent();
// Carries the "data" object of the given PLAY message ({} when it has none).
QString buildSyncEvent(const QString &playMessage);
QString buildRefreshEvent();
QString buildScreenNumEvent(int num);
QString buildSwitchThemeEvent(const QString &theme);
QString buildSwitchGameVideoEvent(const QString &id, const QString &fileName);
QString buildVoiceEvent(bool voiced);
// "SWITCH_MINE" with {"id", "kind", "src"}: one of the user's own wallpapers,
// its kind ("video", "picture", "page", "address") and where the page takes
// it from.
QString buildSwitchMineEvent(const QString &id, const QString &kind, const QString &source);
// "COVER" when covered, else "WAKEUP".
QString buildCoverEvent(bool covered);
QString buildDebugEvent();
} // namespace PageEvent
