#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the local content service (bin/haloscape-contentd) for a test and
// talks to its control endpoints.
//
//   ContentServer server(dir.path());   // serves the files under dir
//   QVERIFY(server.isRunning());
//   get(server.url("/a.bin?delay_ms=200"));
//   server.setFault("/a.bin", {{"status", 503}, {"times", 2}});
//
// Fault switches, as query parameters or as keys of setFault's object:
//   status=N        answer N with a short text body
//   delay_ms=N      wait N ms before the headers
//   hang=1          take the request and never answer while the client waits
//   stall_after=N   send N body bytes, then nothing until stall_ms (default
//   stall_ms=N      600000) has passed or the client hangs up; then go on
//   ignore_range=1  answer 200 with the whole file whatever Range says
//   truncate=N      announce the whole length, send N bytes, close
//   rate_kbps=N     send at N KiB (1024 bytes) per second
//   redirect=N      302 to the same URL with redirect=N-1; 0 serves
//   redirect_to=/p  302 to /p on the same server (or to a full address)
// setFault's "times" limits a fault to that many requests of the path
// (default: until clearFaults); a query switch overrides the path's fault.
// setFault's "method" ("GET", "HEAD") limits the fault to that method.
//
// Files are served with Content-Length, Accept-Ranges and single byte ranges
// (206, or 416 with "Content-Range: bytes */size"); nothing outside the root
// is served (403). POST /echo answers with the posted body.
// POST /haloscape/dataUpload is the log service: it answers 400 when
// "Content-MD5" is not the body's MD5, 401 when "Authorization" is not the
// signature made with the report signing key (the program's default unless
// "--report-sign-key KEY" is among extraArgs), and keeps what it accepted
// for uploads(). Control calls
// block without running an event loop, so they never deliver a test's
// pending replies behind its back.
class ContentServer final
{
    Q_DISABLE_COPY_MOVE(ContentServer)
public:
    // Starts the service on an ephemeral port of 127.0.0.1 and waits for it.
    // With "--tls-cert PEM --tls-key PEM" among extraArgs it speaks HTTPS
    // (and url() gives https addresses).
    explicit ContentServer(const QString &rootDir, const QStringList &extraArgs = {});
    // Stops it: SIGTERM, then SIGKILL if it does not leave.
    ~ContentServer();

    bool isRunning() const { return m_port != 0; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    QString rootDir() const { return m_root; }
    // "http://127.0.0.1:PORT/path" (https with TLS); path may carry a query.
    QString url(const QString &path) const;

    // The faults for every later request of path (see the list above).
    bool setFault(const QString &path, const QJsonObject &fault);
    bool clearFaults();

    // The requests received so far, oldest first, control calls excluded:
    // objects with "method", "path", "query" {name: value}, "headers"
    // {name: value, as sent}, "bodySize" and "body" (or "bodyBase64").
    QJsonArray requests();
    bool clearRequests();
    // The log uploads accepted so far, in the form of requests().
    QJsonArray uploads();
    // The records those uploads carried, counted by msgId (a record sent
    // twice counts once): {"distinct": N, "repeated": M, "msgIds": [...]}.
    QJsonObject records();
    bool clearUploads();
    // The objects the object store accepted: {"bucket","key","size","contentType"}.
    QJsonArray objects();
    // One stored object's bytes; null when there is none.
    QByteArray object(const QString &bucket, const QString &key);

private:
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };
    Reply control(const QByteArray &method, const QByteArray &path, const QByteArray &body = {});

    QString m_root;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_tls = false;
};
