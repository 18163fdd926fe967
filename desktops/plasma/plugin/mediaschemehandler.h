#pragma once

#include <QWebEngineUrlSchemeHandler>

// The "haloscape" scheme in plasmashell: which file an address names, and
// whether the asking page may read it, is the program's to say (it holds
// the catalogue); the file is then served from here.
class MediaSchemeHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaSchemeHandler)
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
