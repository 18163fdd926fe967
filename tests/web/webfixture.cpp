/*
 * Builds a throwaway cache that the web wallpaper tests load, and reads back what the player page
 * recorded. prepareCache points the settings at the given folder, installs the player page from
 * the source tree, renders four small clips with ffmpeg, hands the data center a catalogue reply
 * whose video URLs name those clip files, and writes the player's state file listing each theme's
 * states. The other functions run script in a wallpaper's page: pageEvents fetches the page's
 * event list as JSON, eventTypes and lastEvent are built on it, and playerValue evaluates an
 * expression with the player object and the video element in scope.
 */
#include "webfixture.h"

#include "browser/playerinstaller.h"
#include "browser/wallpaperpage.h"
#include "config/settingconfig.h"
#include "testenv.h"
#include "update/datacenter.h"
#include "wallpaper/webwallpaper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace WebFixture {

namespace {
// Makes a small H.264 clip and stores it with the two leading bytes every
// downloaded media file carries.
bool makeVideo(const QString &target, double seconds, const QString &pattern, QString *error)
{
    // ffmpeg writes to a side file first; for target ".../calm.mp4" that is
    // ".../calm.mp4.raw.mp4", which is copied into the target behind two extra bytes and then
    // deleted.
    const QString raw = target + QStringLiteral(".raw.mp4");
    // Creates nested folders such as vesk/tide; neither ffmpeg nor QFile would create missing
    // parent folders.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QProcess ffmpeg;
    // lavfi generates a test pattern: pattern "testsrc" and 1 second give
    // "testsrc=size=192x108:rate=15:duration=1", which is 15 frames. "-g 15" puts a keyframe every
    // second, and "+faststart" puts the index at the front of the file.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("%1=size=192x108:rate=15:duration=%2").arg(pattern).arg(seconds), "-c:v", "libx264",
                  "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "15", "-movflags", "+faststart", raw});
    // Waits up to two minutes; a timeout and a nonzero exit code both fail, and ffmpeg's stderr
    // becomes the error text.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return false;
    }
    QFile in(raw);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + target;
        return false;
    }
    // The two bytes go before the MP4 data, so the file does not start with the MP4 header itself.
    out.write("HS", 2);
    out.write(in.readAll());
    in.remove();
    return true;
}

QJsonObject video(const QString &key, const QString &file)
{
    // The URL's file name matches a clip written by prepareCache; the "?v=1" query is part of the
    // URL as given.
    return QJsonObject{{"key", key}, {"video", "http://127.0.0.1/files/" + file + "?v=1"}};
}
} // namespace

bool prepareCache(const QString &cacheDir, QString *error)
{
    // Points the program's settings at the test folder before the player is installed and any clip
    // or state file is written.
    SettingConfig::instance()->setCacheDir(cacheDir);
    if (!PlayerInstaller::ensureInstalled(sourceDir() + QStringLiteral("/player"))) {
        *error = QStringLiteral("player not installed");
        return false;
    }
    // The paths follow the catalogue: "vesk/<style>/<key>.mp4" for the themes, and
    // "game/seven.mp4" for group video "7". The chain stops at the first failure, and makeVideo
    // has already filled in the error.
    if (!makeVideo(cacheDir + "/vesk/tide/calm.mp4", 1, "testsrc", error) ||
        !makeVideo(cacheDir + "/vesk/tide/swell.mp4", 1, "smptebars", error) ||
        !makeVideo(cacheDir + "/vesk/still/loop.mp4", 120, "testsrc2", error) ||
        !makeVideo(cacheDir + "/game/seven.mp4", 2, "rgbtestsrc", error))
        return false;

    // The reply has retcode 0; under "data", "sweet_conf" lists the videos of each style, and
    // "group_videos" holds one group with video "7".
    const QJsonObject catalogue{
        {"retcode", 0},
        {"data",
         QJsonObject{
             {"sweet_conf",
              QJsonObject{{"min_version", "1.0.0"},
                          {"resources", QJsonArray{QJsonObject{{"style", "tide"},
                                                               {"videos", QJsonArray{video("calm", "calm.mp4"),
                                                                                     video("swell", "swell.mp4")}}},
                                                   QJsonObject{{"style", "still"},
                                                               {"videos", QJsonArray{video("loop", "loop.mp4")}}}}}}},
             {"group_videos",
              QJsonObject{{"min_version", "1.0.0"},
                          {"video_groups",
                           QJsonArray{QJsonObject{
                               {"videos", QJsonArray{QJsonObject{
                                              {"vid", "7"}, {"video", "http://127.0.0.1/files/seven.mp4"}}}}}}}}}}}};
    // Handed straight to the reply handler, as if it had arrived from the network.
    DataCenter::instance()->onResInfoReply(QJsonDocument(catalogue));

    // "triple_list" gives each theme its states in order and a limit of 1; the names match the
    // catalogue's styles and keys.
    const QJsonObject state{
        {"triple_list",
         QJsonArray{QJsonObject{{"theme", "tide"}, {"states", QJsonArray{"calm", "swell"}}, {"limit", 1}},
                    QJsonObject{{"theme", "still"}, {"states", QJsonArray{"loop"}}, {"limit", 1}}}}};
    QFile stateFile(SettingConfig::instance()->stateConfigPath());
    if (!stateFile.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the state file");
        return false;
    }
    // WriteOnly truncates any earlier state file, so only this content remains.
    stateFile.write(QJsonDocument(state).toJson());
    return true;
}

QJsonArray pageEvents(WebWallPaper *wallpaper)
{
    // While the page has no player object yet, the script yields '[]', so the result is an empty
    // array rather than a parse failure.
    const QString text = runJs(wallpaper->page(),
                               QStringLiteral("window.HaloscapePlayer ? JSON.stringify(HaloscapePlayer.events) : '[]'"))
                             .toString();
    // Text that is not a JSON array also gives an empty array.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QStringList eventTypes(WebWallPaper *wallpaper)
{
    QStringList types;
    // An event without "type" adds an empty string, so the list stays index-aligned with
    // pageEvents.
    for (const QJsonValue &event : pageEvents(wallpaper))
        types << event.toObject().value("type").toString();
    return types;
}

QVariant playerValue(WebWallPaper *wallpaper, const QString &expression)
{
    // The expression is pasted in as source code, with "p" and "video" as local names; for example
    // "video.currentTime" returns the element's current time.
    return runJs(wallpaper->page(), QStringLiteral("(function(){ var p = window.HaloscapePlayer; "
                                                   "var video = document.getElementById('video'); return %1; })()")
                                        .arg(expression));
}

QJsonObject lastEvent(WebWallPaper *wallpaper, const QString &type)
{
    const QJsonArray events = pageEvents(wallpaper);
    // Walks from the newest end, so the first match is the latest event of that type.
    for (int i = events.size() - 1; i >= 0; --i) {
        if (events.at(i).toObject().value(QStringLiteral("type")).toString() == type)
            return events.at(i).toObject();
    }
    return QJsonObject();
}

} // namespace WebFixture
