#pragma once

#include <QByteArray>

// What the browser engine needs before the application object exists: the
// "haloscape" scheme, the Chromium flags, remote debugging and the sandbox.
namespace EngineBootstrap {
inline constexpr const char *SchemeName = "haloscape";
inline constexpr const char *VeskHost = "vesk";
inline constexpr const char *GameHost = "game";

// Must run before QApplication is constructed.
void prepareBeforeApplication();

// The Chromium flags the pages need, appended to what the environment gives.
QByteArray chromiumFlags(const QByteArray &existing);
} // namespace EngineBootstrap
