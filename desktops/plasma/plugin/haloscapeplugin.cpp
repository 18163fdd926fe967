#include "hostview.h"

#include <QQmlExtensionPlugin>
#include <QWebEngineUrlScheme>
#include <QtQml>

// The QML module com.brenlo.haloscape, which Haloscape's Plasma wallpaper
// package imports.
class HaloscapePlugin final : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)
public:
    void registerTypes(const char *uri) override
    {
        // The same scheme the program's pages have. It can only be
        // registered before the browser engine starts in this process; when
        // something else started it already, the scheme still works, as a
        // plain one.
        if (QWebEngineUrlScheme::schemeByName("haloscape").name().isEmpty()) {
            QWebEngineUrlScheme scheme("haloscape");
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
            scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        qmlRegisterType<HostView>(uri, 1, 0, "HaloscapeView");
    }
};

#include "haloscapeplugin.moc"
