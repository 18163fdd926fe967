/*
 * Hands every request of the scheme to PlasmaHost, which asks the program.
 */
#include "mediaschemehandler.h"

#include "plasmahost.h"

void MediaSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    PlasmaHost::instance()->requestMedia(job);
}

#include "moc_mediaschemehandler.cpp"
