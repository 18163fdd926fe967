#pragma once

#include "browser/renderingpath.h"

#include <QByteArray>

// What the browser engine needs before the application object exists: the
// "haloscape" scheme, the Chromium flags, the rendering path, remote
// debugging and the sandbox.
namespace EngineBootstrap {
inline constexpr const char *SchemeName = "haloscape";
inline constexpr const char *VeskHost = "vesk";
inline constexpr const char *GameHost = "game";

// Must run before QApplication is constructed. Returns the rendering path
// it chose (and logged).
RenderingPath::Choice prepareBeforeApplication();

// Right after the application object exists: takes back what only its
// construction needed to see in the environment, so that programs started
// from here do not inherit it.
void afterApplication();

// The rendering path chosen by prepareBeforeApplication (Software before it).
RenderingPath::Mode renderingMode();

// Whether a page's frames end up as images in this process that other
// windows can draw (the software path); with OpenGL they stay on the GPU.
bool framesCanBeShared();

// The Chromium flags the pages need on the given rendering path, appended
// to what the environment gives.
QByteArray chromiumFlags(const QByteArray &existing, RenderingPath::Mode mode);
} // namespace EngineBootstrap
