#pragma once

#include <QJsonValue>
#include <QObject>

// The native end of the page's HaloscapeBridge: the page's publish(text)
// arrives here over the web channel and leaves as pageMessage.
class PageBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageBridge)
public:
    // The name the bridge object has on the web channel.
    static constexpr const char *ChannelName = "haloscapeBridge";

    explicit PageBridge(QObject *parent = nullptr);

    // The script injected into every document: it defines the global
    // HaloscapeBridge.publish(text) and forwards it over the web channel,
    // queueing calls until the channel is connected.
    static QString injectedScript();

public slots:
    // Only text is a message; anything else the page passes is ignored.
    void publish(const QJsonValue &text);
    // Called by the injected script once the page's channel client has set
    // itself up and told the channel it is idle.
    void clientIdle();

signals:
    void pageMessage(const QString &text);
    void clientWentIdle();
};
