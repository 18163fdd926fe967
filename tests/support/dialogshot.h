#pragma once

#include <QString>

class QWidget;

// Shows the widget, waits until it is on screen and saves a picture of it,
// laid on a grey desktop so its translucent halo and shadow show, as
// <folder>/<name>.png. False when the window never appeared or the file
// could not be written.
bool saveDialogShot(QWidget *widget, const QString &folder, const QString &name);
