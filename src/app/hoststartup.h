#pragma once

// The start of the wallpaper host program (haloscape-wallpaper-host), which
// holds the wallpaper windows of a Wayland session for the running program.
//
//   haloscape-wallpaper-host [--connect SOCKET] [--placement layer-shell|toplevel]
//
// SOCKET is where the program listens; without it (or
// HALOSCAPE_WALLPAPER_SOCKET) the host looks where this user's program
// listens by default. "layer-shell" (the default where the compositor offers
// zwlr_layer_shell_v1) puts every window on the background layer;
// "toplevel" leaves them ordinary windows for a desktop's extension to place.
namespace HostStartup {
inline constexpr const char *SocketVariable = "HALOSCAPE_WALLPAPER_SOCKET";
int run(int argc, char **argv);
} // namespace HostStartup
