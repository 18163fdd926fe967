#pragma once

// The program's start-up and teardown, kept out of main() so that the order
// of life is in one place: engine, application, main window, event loop,
// main window gone, application gone.
namespace Startup {
inline constexpr const char *RaiseMessage = "raise_window_noop";
inline constexpr int RaiseTimeoutMs = 5000;
inline constexpr const char *OrganizationName = "Brenlo";
inline constexpr const char *OrganizationDomain = "brenlo.com";
inline constexpr const char *ApplicationName = "Haloscape";

int run(int argc, char **argv);

// Loads ":/qss/global.qss" as the application style sheet when it opens.
void loadStyleSheet();
} // namespace Startup
