#include "desktop/layersurface.h"

#include <LayerShellQt/Shell>
#include <LayerShellQt/Window>

#include <QScreen>
#include <QWindow>

namespace LayerSurface {

// Thin wrappers over LayerShellQt that turn this process's windows into layer-shell surfaces and
// give one of them the wallpaper role on a chosen output.
void useForEveryWindow()
{
    LayerShellQt::Shell::useLayerShell();
}

void placeOnBackground(QWindow *window, QScreen *screen)
{
    LayerShellQt::Window *layer = LayerShellQt::Window::get(window);
    // Without a layer-shell window object there is nothing to set up, and the window is left as it
    // is.
    if (!layer)
        return;
    layer->setLayer(LayerShellQt::Window::LayerBackground);
    layer->setAnchors(LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop) |
                      LayerShellQt::Window::AnchorBottom | LayerShellQt::Window::AnchorLeft |
                      LayerShellQt::Window::AnchorRight);
    layer->setExclusiveZone(-1);
    layer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityNone);
    layer->setScope(QStringLiteral("haloscape-wallpaper"));
    if (screen) {
        // Both the layer surface and the QWindow get the screen, so Qt's screen for the window
        // matches the requested output.
        layer->setDesiredOutput(screen);
        window->setScreen(screen);
    }
}

} // namespace LayerSurface
