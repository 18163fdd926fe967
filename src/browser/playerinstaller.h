#pragma once

#include <QString>

// Puts the player page where the wallpapers load it from,
// <cache>/player/dist, when it is not there: from dist_old when an
// interrupted replacement left only that, else from the copy installed with
// the program.
namespace PlayerInstaller {
// The player installed with the program: <executable dir>/player.
QString bundledPlayerDir();
// True when <cache>/player/dist/index.html exists afterwards. An existing
// dist folder is left as it is.
bool ensureInstalled(const QString &bundledDir = bundledPlayerDir());
} // namespace PlayerInstaller
