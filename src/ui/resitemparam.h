#pragma once

#include <QMetaType>
#include <QString>

// The wallpaper the user applied in the resource manager, on its way to the
// main window and the wallpaper pages.
struct ResItemParam
{
    // The wallpaper has sound (the tray offers the sound entry for it).
    bool bVoiced = false;
    // A game video; otherwise one of the own themed wallpapers.
    bool bGameVideo = false;
    // A wallpaper the user added himself (strId is its id).
    bool bMine = false;
    // "vid" of a game video, "style" of an own wallpaper.
    QString strId;
    // File name for the game-video switch; the resource manager leaves it empty.
    QString strFileName;

    // Registers the type for queued connections; safe to call repeatedly.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(ResItemParam)
