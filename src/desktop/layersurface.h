#pragma once

class QScreen;
class QWindow;

// The background layer of compositors with the layer-shell protocol
// (zwlr_layer_shell_v1: sway and the other wlroots compositors, KWin).
namespace LayerSurface {
// Makes every window of this process a layer surface. Must run before the
// application object exists; a process that calls it has no ordinary windows.
void useForEveryWindow();
// Sets a window up, before it is shown, as the wallpaper of screen: the
// background layer, anchored to all four edges, exclusive zone -1 (it
// moves for no panel and no panel moves for it), never keyboard focus.
void placeOnBackground(QWindow *window, QScreen *screen);
} // namespace LayerSurface
