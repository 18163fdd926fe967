/*
 * Runs one look at a time from a queue. startNext loads the probe page for videos and pictures, or
 * the address itself for pages. onLoadFinished then either starts the probe script and polls
 * window.probeResult every PollMs, or waits SettleMs before grabbing the view. finish stops all
 * timers, hands the result to the request's callback and moves on, and a timeout ends the look the
 * same way. After a rendered page a blank page is loaded, and the next request waits for that
 * load.
 */
#include "engineinspector.h"

#include "browser/enginebootstrap.h"
#include "browser/videoresourcehandler.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
// The probe: plays a video muted up to its first second (or shows a picture)
// and draws that frame into a canvas. A frame that is not there yet draws
// as nothing, so it tries again for a while before it takes what it has.
const char *const ProbePage = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
window.probe = function (url, kind) {
  window.probeResult = '';
  function done(r) { if (!window.probeResult) window.probeResult = JSON.stringify(r); }
  var canvas = document.createElement('canvas');
  function draw(el, w, h, extra, tries) {
    canvas.width = Math.min(w, 640);
    canvas.height = Math.max(1, Math.round(canvas.width * h / w));
    var c = canvas.getContext('2d');
    c.clearRect(0, 0, canvas.width, canvas.height);
    c.drawImage(el, 0, 0, canvas.width, canvas.height);
    var alpha = c.getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data[3];
    if (alpha === 0 && tries < 60) { setTimeout(function () { draw(el, w, h, extra, tries + 1); }, 50); return; }
    extra.ok = true;
    extra.cover = canvas.toDataURL('image/png');
    done(extra);
  }
  if (kind === 'video') {
    var v = document.createElement('video');
    v.muted = true;
    v.preload = 'auto';
    v.onerror = function () { done({ok: false, error: v.error ? v.error.message : ''}); };
    v.onloadedmetadata = function () { v.currentTime = isFinite(v.duration) ? Math.min(1, v.duration / 2) : 0; };
    v.onseeked = function () {
      if (!v.videoWidth) { done({ok: false, error: 'no picture'}); return; }
      var audio = false;
      try { audio = v.captureStream().getAudioTracks().length > 0; } catch (e) {}
      draw(v, v.videoWidth, v.videoHeight, {audio: audio}, 0);
    };
    v.src = url;
  } else {
    var i = new Image();
    i.onload = function () {
      if (!i.naturalWidth) { done({ok: false}); return; }
      draw(i, i.naturalWidth, i.naturalHeight, {audio: false}, 0);
    };
    i.onerror = function () { done({ok: false}); };
    i.src = url;
  }
};
</script></body></html>)HTML";

// Makes a quoted, escaped JavaScript string literal by serializing the text as a one-element JSON
// array and cutting off the brackets: the text it's becomes ["it's"] and then "it's", quotes
// included.
QString jsString(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
} // namespace

EngineInspector::EngineInspector(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(TimeoutMs);
    // The whole look, load and probe included, gets TimeoutMs; when it runs out, the look ends
    // with a default Result, as a failed load does.
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qWarning().noquote() << "own wallpaper: no answer from the engine in time for"
                             << (m_requests.isEmpty() ? QString() : m_requests.first().url.toString());
        finish(Result());
    });
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &EngineInspector::pollMedia);
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    // For pages and addresses: after SettleMs of drawing, the view's own rendering becomes the
    // cover.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        Result result;
        result.ok = true;
        result.cover = m_view->grab().toImage();
        finish(result);
    });
}

EngineInspector::~EngineInspector()
{
    // The page goes before its profile.
    delete m_view;
}

void EngineInspector::ensurePage()
{
    // The profile, view and page are made on the first look and reused for every later one.
    if (m_view)
        return;
    m_profile = new QWebEngineProfile(this);
    m_profile->installUrlSchemeHandler(EngineBootstrap::SchemeName, new VideoResourceHandler(m_profile));
    // The view has no parent; the destructor deletes it, and the page, a child of the view, goes
    // with it before the profile, a child of this.
    m_view = new QWebEngineView;
    m_page = new QWebEnginePage(m_profile, m_view);
    m_view->setPage(m_page);
    m_page->setAudioMuted(true);
    m_page->setBackgroundColor(Qt::black);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Drawn as on a screen, but never shown on one.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    // The off-screen size a rendered page is drawn and grabbed at.
    m_view->resize(960, 540);
    m_view->show();
    connect(m_page, &QWebEnginePage::loadFinished, this, &EngineInspector::onLoadFinished);
}

void EngineInspector::inspect(const QUrl &url, MineWallpaper::Kind kind, Done done)
{
    // Queued; the callback is moved into the request and called once, by finish.
    m_requests.append({url, kind, std::move(done)});
    if (!m_running)
        startNext();
}

void EngineInspector::startNext()
{
    // m_blanking holds the queue until the blank page has loaded; onLoadFinished then calls here
    // again.
    if (m_running || m_blanking || m_requests.isEmpty())
        return;
    m_running = true;
    ensurePage();
    // The front request stays in the list until finish takes it out.
    const Request &request = m_requests.first();
    m_timeout.start();
    if (request.kind == MineWallpaper::Kind::Video || request.kind == MineWallpaper::Kind::Picture) {
        // The probe is a file:// page of ours, so it may read the user's file.
        m_probeReady = false;
        m_page->setHtml(QString::fromUtf8(ProbePage), QUrl(QStringLiteral("file:///")));
    } else {
        m_page->load(request.url);
    }
}

void EngineInspector::onLoadFinished(bool ok)
{
    // The load that just ended was the blank page, not a request.
    if (m_blanking) {
        m_blanking = false;
        startNext();
        return;
    }
    if (!m_running || m_requests.isEmpty())
        return;
    const Request &request = m_requests.first();
    if (request.kind == MineWallpaper::Kind::Video || request.kind == MineWallpaper::Kind::Picture) {
        if (!ok) {
            finish(Result());
            return;
        }
        // Only after the probe page has loaded may pollMedia ask for its answer.
        m_probeReady = true;
        m_page->runJavaScript(
            QStringLiteral("probe(%1, %2)")
                .arg(jsString(request.url.toString(QUrl::FullyEncoded)),
                     jsString(request.kind == MineWallpaper::Kind::Video ? QStringLiteral("video")
                                                                         : QStringLiteral("picture"))));
        m_poll.start();
        return;
    }
    // For pages: a failed load fails the look at once, a good one is grabbed once SettleMs has
    // passed.
    if (!ok) {
        finish(Result());
        return;
    }
    m_settle.start();
}

void EngineInspector::pollMedia()
{
    if (!m_running || !m_probeReady)
        return;
    // The answer stays empty until the probe calls done; the callback runs later, so it checks
    // m_running again.
    m_page->runJavaScript(QStringLiteral("window.probeResult || ''"), [this](const QVariant &value) {
        const QString text = value.toString();
        if (!m_running || text.isEmpty())
            return;
        const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
        Result result;
        result.ok = answer.value(QLatin1String("ok")).toBool();
        result.hasAudio = answer.value(QLatin1String("audio")).toBool();
        const QString cover = answer.value(QLatin1String("cover")).toString();
        // The cover comes as a data: URL; the base64 after the first comma is the PNG.
        const int comma = cover.indexOf(QLatin1Char(','));
        if (comma > 0)
            result.cover.loadFromData(QByteArray::fromBase64(cover.mid(comma + 1).toLatin1()), "PNG");
        if (!result.ok)
            qInfo().noquote() << "own wallpaper: the engine cannot show" << m_requests.first().url.toString()
                              << answer.value(QLatin1String("error")).toString();
        finish(result);
    });
}

void EngineInspector::finish(const Result &result)
{
    if (!m_running || m_requests.isEmpty())
        return;
    m_timeout.stop();
    m_poll.stop();
    m_settle.stop();
    m_running = false;
    m_probeReady = false;
    // Taken off the queue, with the flags cleared, before done runs, so the callback may call
    // inspect again.
    const Request request = m_requests.takeFirst();
    // A rendered page does not go on running in the background.
    if (m_page && request.kind != MineWallpaper::Kind::Video && request.kind != MineWallpaper::Kind::Picture) {
        m_blanking = true;
        m_page->setHtml(QStringLiteral("<html></html>"));
    }
    request.done(result);
    startNext();
}
