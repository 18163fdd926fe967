#pragma once

class QWebEngineProfile;

namespace WallpaperProfile {
// The browser profile every wallpaper page runs in: kept in memory only,
// with the media scheme handler installed. Created on first use, owned by
// the application object.
QWebEngineProfile *profile();
} // namespace WallpaperProfile
