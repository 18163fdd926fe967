#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QNetworkReply;

// (replied, body, errorText, httpStatus). replied is true in every case;
// callers decide by the status, 638 meaning a time-out.
using RequestCallback = std::function<void(bool, QByteArray, QString, int)>;

// Sends one GET or POST at a time, guards it with a 10 s timer and hands the
// outcome to its callback. A request that timed out, or that a newer one
// replaced, is abandoned: its late reply reaches no callback and its
// connection is freed. Raw headers stay for every later call.
class HttpRequestApi final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpRequestApi)
public:
    static constexpr int TimeoutMs = 10000;
    static constexpr int TimeoutStatus = 638;

    explicit HttpRequestApi(QObject *parent = nullptr);
    ~HttpRequestApi() override;

    void setRawHeader(const QByteArray &name, const QByteArray &value);
    void get(const QString &url, RequestCallback cb);
    void post(const QString &url, const QByteArray &body, RequestCallback cb);

    // Test seam: a shorter time-out than the 10 s the program uses.
    void setTimeoutInterval(int msec);

public slots:
    void serviceRequestFinished(QNetworkReply *reply);
    void onTimeout();

private:
    void abandonCurrent();

    QNetworkRequest request;
    QNetworkAccessManager manager;
    QTimer timer;
    RequestCallback callback;
    QPointer<QNetworkReply> current;
};
