/*
 * Starts the content service as a child process, reads the port it picked from the first line of
 * its standard output, and talks to its control endpoints with one-shot blocking HTTP exchanges.
 * url() and every control call build on m_port and m_tls, both fixed by the constructor, and a
 * port of 0 marks a failed start. Each query method wraps control() and parses the reply body as
 * JSON.
 */
#include "contentserver.h"

#include "testenv.h"

#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

namespace {
constexpr int StartTimeoutMs = 15000;
constexpr int ControlTimeoutMs = 10000;
} // namespace

ContentServer::ContentServer(const QString &rootDir, const QStringList &extraArgs)
    : m_root(rootDir)
    , m_tls(extraArgs.contains(QStringLiteral("--tls-cert")))
{
    // Only stderr is forwarded; stdout stays here so the port line can be read from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), rootDir,
                          QStringLiteral("--exit-with-parent")};
    arguments += extraArgs;
    m_process.start(binDir() + QStringLiteral("/haloscape-contentd"), arguments);
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        qWarning("ContentServer: cannot start haloscape-contentd: %s", qPrintable(m_process.errorString()));
        return;
    }
    // If the process dies before printing a line, readLine yields no number and m_port stays 0, so
    // isRunning() is false.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(StartTimeoutMs);
    bool ok = false;
    const quint16 port = m_process.readLine().trimmed().toUShort(&ok);
    if (ok)
        m_port = port;
    else
        qWarning("ContentServer: haloscape-contentd did not report its port");
}

ContentServer::~ContentServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ContentServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3%4")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"), path);
}

bool ContentServer::setFault(const QString &path, const QJsonObject &fault)
{
    QJsonObject body = fault;
    body.insert(QStringLiteral("path"), path);
    // For example, setFault("/a.bin", {{"status",503}}) posts {"path":"/a.bin","status":503}; a
    // "path" key already in fault is replaced.
    const Reply reply = control("POST", "/_control/faults", QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.status != 200)
        qWarning("ContentServer::setFault: %d %s", reply.status, reply.body.constData());
    return reply.status == 200;
}

bool ContentServer::clearFaults()
{
    return control("DELETE", "/_control/faults").status == 200;
}

QJsonArray ContentServer::requests()
{
    // A failed call leaves the body empty, and parsing that gives an empty array.
    return QJsonDocument::fromJson(control("GET", "/_control/requests").body).array();
}

bool ContentServer::clearRequests()
{
    return control("DELETE", "/_control/requests").status == 200;
}

QJsonArray ContentServer::uploads()
{
    return QJsonDocument::fromJson(control("GET", "/_control/uploads").body).array();
}

QJsonObject ContentServer::records()
{
    return QJsonDocument::fromJson(control("GET", "/_control/records").body).object();
}

bool ContentServer::clearUploads()
{
    return control("DELETE", "/_control/uploads").status == 200;
}

QJsonArray ContentServer::objects()
{
    return QJsonDocument::fromJson(control("GET", "/_control/objects").body).array();
}

QByteArray ContentServer::object(const QString &bucket, const QString &key)
{
    // Slashes in the key stay unescaped while the bucket escapes all of them, so bucket "b" and
    // key "x y/z" ask for /_control/objects/b/x%20y/z.
    const Reply reply = control("GET", "/_control/objects/" + QUrl::toPercentEncoding(bucket) + '/' +
                                           QUrl::toPercentEncoding(key, "/"));
    return reply.status == 200 ? reply.body : QByteArray();
}

// A blocking one-shot HTTP/1.0 exchange on a socket of its own.
ContentServer::Reply ContentServer::control(const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    Reply reply;
    QSslSocket socket;
    if (m_tls) {
        // The test's own certificate: the control calls need no trust in it.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForEncrypted(ControlTimeoutMs))
            return reply;
    } else {
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForConnected(ControlTimeoutMs))
            return reply;
    }
    socket.write(method + ' ' + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                 "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                 body);
    QByteArray raw;
    // The server ends the reply by closing the connection; the loop stops on disconnect or on a
    // timed-out wait, and the final readAll takes bytes that arrived with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(ControlTimeoutMs))
        raw += socket.readAll();
    raw += socket.readAll();
    const int headerEnd = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = raw.left(raw.indexOf("\r\n")).split(' ');
    if (headerEnd < 0 || statusLine.size() < 2)
        return reply;
    // Status is the second field, e.g. 200 from "HTTP/1.0 200 OK"; without a blank line or enough
    // fields, status stays 0, which the status checks read as failure.
    reply.status = statusLine.at(1).toInt();
    reply.body = raw.mid(headerEnd + 4);
    return reply;
}
