#pragma once

#include <QColor>
#include <QString>

// Wallpapers a user might add, in one solid colour each, so that what the
// screen shows can be told apart: a video (made with ffmpeg), a picture, a
// page folder and a single page file.
namespace MineFixture {
// A 2-second 320x240 clip of one colour. codec: "h264" (mp4), "vp9" (webm),
// "hevc" (mp4, which the engine does not play). withSound adds a tone.
bool makeVideo(const QString &path, const QColor &colour, const QString &codec = QStringLiteral("h264"),
               bool withSound = false);
bool makePicture(const QString &path, const QColor &colour);
// folder/index.html filling the page with the colour, its style in a file of
// its own beside it.
bool makePageFolder(const QString &folder, const QColor &colour);
// One .html file that fills the page with the colour.
bool makePageFile(const QString &path, const QColor &colour);
// Whether two colours are alike within tolerance on each channel (video
// encoding and scaling shift colours a little).
bool near(const QColor &seen, const QColor &expected, int tolerance = 40);
} // namespace MineFixture
