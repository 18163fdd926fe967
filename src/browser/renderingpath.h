#pragma once

#include <QString>

#include <functional>

// How the pages get drawn. Through OpenGL, Chromium composites on the GPU
// and Qt Quick draws the result as a texture; where OpenGL is only a software
// rasterizer (llvmpipe and friends) that path costs several times what
// Chromium's own software compositor and Qt Quick's software backend cost,
// so those are used instead. Decided once, before the application object.
class RenderingPath final
{
public:
    enum class Mode { OpenGl, Software };
    enum class Preference { Auto, OpenGl, Software };

    // Forces the choice either way: "software", "gl" (or "opengl"), "auto".
    static constexpr const char *EnvironmentVariable = "HALOSCAPE_RENDERING";

    struct Choice
    {
        Mode mode = Mode::Software;
        // One line for the log: the mode and why.
        QString description;
    };

    // "auto" or empty, "software", "gl"/"opengl" (any case); anything else
    // is Auto and clears *ok.
    static Preference parsePreference(const QString &text, bool *ok = nullptr);

    // True for the renderers Mesa and others use when there is no GPU to
    // draw with: llvmpipe, softpipe, swrast, lavapipe, Microsoft's basic
    // render driver, SwiftShader.
    static bool isSoftwareRenderer(const QString &glRenderer);

    // The environment wins over the setting; with neither forcing, probe()
    // gives the OpenGL renderer string (empty: no usable OpenGL) and decides.
    // probe() is not called when the choice is forced.
    static Choice choose(const QString &environmentValue, const QString &settingValue,
                         const std::function<QString()> &probe);

    // The GL_RENDERER string of the display's default OpenGL, read in a
    // short-lived child process so that the driver never loads into this
    // one; empty when there is no display, no GLX, or no answer within
    // timeoutMs.
    static QString probeRenderer(int timeoutMs = 5000);
};
