#pragma once

#include "enginetest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

class QWebEnginePage;
class WebWallPaper;

// A cache folder with the real player page, a catalogue in the data center,
// the player's state file and short wallpaper videos made by ffmpeg, the way
// the program finds them after a download.
namespace WebFixture {
// Theme "tide" has two states of one second each ("calm", "swell"); theme
// "still" one state of 30 seconds; game video "7" lasts 2 seconds.
bool prepareCache(const QString &cacheDir, QString *error);

// The events the page received, oldest first ({type, time, data}).
QJsonArray pageEvents(WebWallPaper *wallpaper);
// The latest event of that type the page received; empty when none.
QJsonObject lastEvent(WebWallPaper *wallpaper, const QString &type);
QStringList eventTypes(WebWallPaper *wallpaper);
// A value of the player's diagnostics object (window.HaloscapePlayer).
QVariant playerValue(WebWallPaper *wallpaper, const QString &expression);
} // namespace WebFixture
