#include "pagebridge.h"

#include <QFile>

PageBridge::PageBridge(QObject *parent)
    : QObject(parent)
{
}

void PageBridge::publish(const QJsonValue &text)
{
    if (text.isString())
        emit pageMessage(text.toString());
}

void PageBridge::clientIdle()
{
    emit clientWentIdle();
}

QString PageBridge::injectedScript()
{
    static const QString script = [] {
        QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString channelSource;
        if (channelScript.open(QIODevice::ReadOnly))
            channelSource = QString::fromUtf8(channelScript.readAll());
        // The web channel client stays private to this closure, so the page
        // sees HaloscapeBridge and nothing else of ours. Calls made before
        // the channel is up wait in a queue and go out in order.
        return QStringLiteral(R"JS(
(function () {
  var module;
  %1
  var bridge = window.HaloscapeBridge || {};
  var pending = [];
  var target = null;
  bridge.publish = function (v1) {
    if (target) target.publish(v1);
    else pending.push(v1);
  };
  window.HaloscapeBridge = bridge;
  function connect() {
    if (!(window.qt && window.qt.webChannelTransport)) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      target = channel.objects.%2;
      var queued = pending;
      pending = [];
      queued.forEach(function (v) { target.publish(v); });
      // The channel client says it is idle right after this callback; told
      // from the next task, the program hears it after that.
      setTimeout(function () { target.clientIdle(); }, 0);
    });
  }
  connect();
})();
)JS")
            .arg(channelSource, QLatin1String(ChannelName));
    }();
    return script;
}

#include "moc_pagebridge.cpp"
