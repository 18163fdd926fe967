/*
 * Builds the wallpapers' profile on first call, parented to the application object, and installs
 * the media scheme handler as the profile's child.
 */
#include "wallpaperprofile.h"

#include "browser/enginebootstrap.h"
#include "browser/videoresourcehandler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

namespace WallpaperProfile {

QWebEngineProfile *profile()
{
    // QPointer turns null if the profile is destroyed, so a later call builds a new one.
    static QPointer<QWebEngineProfile> s_profile;
    if (!s_profile) {
        s_profile = new QWebEngineProfile(QCoreApplication::instance());
        s_profile->installUrlSchemeHandler(EngineBootstrap::SchemeName, new VideoResourceHandler(s_profile));
    }
    return s_profile;
}

} // namespace WallpaperProfile
