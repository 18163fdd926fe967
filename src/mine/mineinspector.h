#pragma once

#include "mine/minewallpaper.h"

#include <QImage>
#include <QUrl>

#include <functional>

// Looks at what the user adds the way the wallpaper will show it: whether
// the browser engine plays a video or shows a picture (and makes a cover of
// it), and how a page looks once rendered (its cover). The importer knows
// only this interface; the engine's implementation lives with the browser.
class MineInspector
{
public:
    struct Result
    {
        // Video, picture: the engine can show it. Page, address: it loaded.
        bool ok = false;
        QImage cover;
        bool hasAudio = false;
    };
    using Done = std::function<void(const Result &result)>;

    virtual ~MineInspector();
    // Calls done once, on the GUI thread, with what was found at url.
    virtual void inspect(const QUrl &url, MineWallpaper::Kind kind, Done done) = 0;
};
