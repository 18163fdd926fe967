#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// For tests that run real Qt WebEngine pages: call before the application
// object. Registers the "haloscape" scheme and the engine flags as the
// program does (sandbox off when running as root), without a remote
// debugging port, and with software rendering.
void prepareEngineForTests();

// Runs code in the page and waits (up to 30 s) for its result; an invalid
// QVariant when none came.
QVariant runJs(QWebEnginePage *page, const QString &code);
