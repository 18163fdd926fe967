#pragma once

#include <QWebEngineUrlSchemeHandler>

// Serves the wallpaper media of the "haloscape" scheme. The address only
// chooses an entry of the data center's video path map or of the user's own
// wallpapers:
//   haloscape://vesk/?theme=<style>&state=<video key>
//   haloscape://game/?id=<vid>
//   haloscape://mine/?id=<id>              an added video or picture, whole
//   haloscape://page-<id>/<path>           a file of an added page's folder
// Nothing outside those is ever opened. Who asks matters too: the player
// (a file:// page) and the program itself read media; an added page reads
// its own folder and nothing else, and any other page (an added address)
// reads nothing. The reply is a seekable device
// over the file without its two hidden leading bytes, so the engine answers
// byte ranges itself (206 with an inclusive Content-Range over the media).
// A range that starts beyond the media is refused here (the engine cannot
// send a 416 and its own path for it is unsafe), and no entry or no file
// answers "not found" (404).
class VideoResourceHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoResourceHandler)
public:
    explicit VideoResourceHandler(QObject *parent = nullptr);

    // The file the address names through the data center, or empty.
    static QString mediaPath(const QUrl &url);
    // Whether a page of origin initiator may read target (an empty
    // initiator is the program's own request).
    static bool mayRead(const QUrl &target, const QUrl &initiator);

    static constexpr const char *MineHost = "mine";
    static constexpr const char *PageHostPrefix = "page-";
    // The MIME type of a media file, from its suffix.
    static QByteArray mimeType(const QString &path);
    // False for a single byte range that no byte of media of this size can
    // satisfy; true for no range, several ranges or a malformed one (those
    // are ignored and the whole media is served).
    static bool rangeSatisfiable(const QByteArray &rangeHeader, qint64 size);

    struct RangeRequest
    {
        bool satisfiable = true;
        // Where a suffix range (bytes=-N) starts in the media; -1 otherwise.
        qint64 suffixStart = -1;
    };
    static RangeRequest parseRange(const QByteArray &rangeHeader, qint64 size);

    // What a request is answered with, worked out without the engine's job:
    // a page view in another process (the Plasma wallpaper plugin) asks the
    // program, and serves the file itself from what comes back.
    struct Answer
    {
        enum class Error { None, Denied, NotFound, BadRange };
        Error error = Error::None;
        QString path;
        // Leading bytes of the file that are not media.
        qint64 hiddenBytes = 0;
        // Where in the media the reply starts (a suffix range), else 0.
        qint64 start = 0;
        QByteArray mimeType;
    };
    static Answer answer(const QUrl &url, const QUrl &initiator, const QByteArray &rangeHeader);

    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
