#pragma once

#include <QTemporaryDir>

// For tests that run real Qt WebEngine pages: call before the application
// object. Registers the "haloscape" scheme and the engine flags as the
// program does (sandbox off when running as root), without a remote
// debugging port, and with software rendering.
void prepareEngineForTests();
