/*
 * Builds single-colour wallpaper files for display tests: videos by running ffmpeg on generated
 * sources, pictures with QImage, and HTML pages styled with the colour. It also offers a
 * per-channel colour comparison for checking what was rendered. Every maker creates the target's
 * folders first and reports success as a bool.
 */
#include "minefixture.h"

#include "fixturefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

namespace MineFixture {

bool makeVideo(const QString &path, const QColor &colour, const QString &codec, bool withSound)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lavfi colour source gives 2 s of 320x240 at 25 frames per second; colour.name() supplies
    // the colour as #rrggbb, and -y overwrites an existing file.
    QStringList arguments{QStringLiteral("-v"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("color=c=%1:s=320x240:r=25:d=2").arg(colour.name())};
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2");
    // Only "vp9" and "hevc" are recognised; any other codec string, "h264" included, falls to
    // libx264.
    if (codec == QLatin1String("vp9"))
        arguments << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-b:v")
                  << QStringLiteral("100k");
    else if (codec == QLatin1String("hevc"))
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-x265-params")
                  << QStringLiteral("log-level=error");
    else
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264");
    arguments << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    // Opus goes with vp9 and AAC with the others; ffmpeg picks the container from the extension of
    // path.
    if (withSound)
        arguments << QStringLiteral("-c:a")
                  << (codec == QLatin1String("vp9") ? QStringLiteral("libopus") : QStringLiteral("aac"));
    arguments << QStringLiteral("-shortest") << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // True only if ffmpeg ends within 120 s, normally, with exit code 0.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool makePicture(const QString &path, const QColor &colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

bool makePageFolder(const QString &folder, const QColor &colour)
{
    // The stylesheet is referenced by a relative path, so the page shows the colour only when
    // style/page.css is loaded from beside index.html; both writes must succeed.
    return writeFile(folder + QStringLiteral("/index.html"),
                     "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"style/page.css\"></head>"
                     "<body></body></html>") &&
           writeFile(
               folder + QStringLiteral("/style/page.css"),
               QStringLiteral("html, body { margin: 0; height: 100%; background: %1; }").arg(colour.name()).toUtf8());
}

bool makePageFile(const QString &path, const QColor &colour)
{
    return writeFile(path, QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0;height:100vh;background:%1\">"
                                          "</body></html>")
                               .arg(colour.name())
                               .toUtf8());
}

bool near(const QColor &seen, const QColor &expected, int tolerance)
{
    // Alpha is ignored; for example, seen (200, 10, 10) against (230, 0, 0) differs by at most 30
    // and passes the default tolerance of 40.
    return qAbs(seen.red() - expected.red()) <= tolerance && qAbs(seen.green() - expected.green()) <= tolerance &&
           qAbs(seen.blue() - expected.blue()) <= tolerance;
}

} // namespace MineFixture
