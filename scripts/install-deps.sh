#!/usr/bin/env bash
# Installs every Debian package Haloscape needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 5 and the browser engine
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  qtwebengine5-dev libqt5webchannel5-dev libqt5x11extras5-dev libqt5svg5-dev
  # Qt Quick's software backend and the OpenGL renderer probe at start
  qtdeclarative5-dev libgl-dev
  # libraries
  libeasyloggingpp-dev libarchive-dev libcpp-httplib-dev libssl-dev
  libx11-dev libxext-dev libxfixes-dev libdw-dev
  # Ed25519 signatures of program and player packages
  libsodium-dev
  # reads the crash dumps in the crash tests
  lldb
  # the fuzz targets (libFuzzer) and the sanitizers' symbolizer
  clang libclang-rt-14-dev llvm
  # fonts that render the Chinese interface texts
  fonts-noto-cjk
  # Thai, which the CJK fonts do not cover (the language list names it in Thai script)
  fonts-thai-tlwg
  # X servers and window manager for running and testing the windows
  xvfb xauth openbox xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  x11-utils xdotool wmctrl xterm
  # a real icon manager for the desktop tests
  pcmanfm
  # the end-to-end test and the soak benchmark: a panel with a system tray, and
  # the accessibility bus through which they find the program's menus, dialogs and buttons
  trayer dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # the Windows parts: cross compiler, and Wine to run their tests
  g++-mingw-w64-x86-64-posix wine64
  # sample content, archive fixtures, references for benchmarks
  ffmpeg p7zip-full zip curl imagemagick
  # checks the installed desktop entry
  desktop-file-utils
  # builds the Debian package (dpkg-shlibdeps, dpkg-gencontrol, dpkg-deb) and
  # checks it: lintian, the AppStream metadata, the man page
  dpkg-dev lintian appstream man-db groff-base
  # Qt's own translations (qtbase_*.qm): standard dialogs and menus in the interface language
  qttranslations5-l10n
  # a plain static web server, to serve a catalogue made by haloscape-catalog in its test
  nginx
  # Wayland sessions: layer-shell surfaces through LayerShellQt, Qt's Wayland
  # platform, the client library and its scanner for the window-list protocols
  # (wlroots' foreign-toplevel XML comes with Debian's Rust protocol sources,
  # KWin's window management with plasma-wayland-protocols)
  qtwayland5 layer-shell-qt liblayershellqtinterface-dev libwayland-dev libwayland-bin wayland-protocols
  plasma-wayland-protocols librust-wayland-protocols-dev
  # compositors the Wayland tests run headless, and what reads their screens back
  sway grim kwin-wayland weston wayland-utils
  # gdbus: the Wayland tests open the tray menu over the session bus
  libglib2.0-bin
  # GNOME Shell, run headless with virtual monitors for the Shell extension's tests
  gnome-shell
  # loads the extension's ES-module copy (GNOME Shell 45 and later) with the Shell's modules stubbed
  nodejs
  # Plasma 5.27 run headless on kwin_wayland for the Plasma wallpaper plugin's tests:
  # plasmashell with its desktop containment (icons) and activity manager, and
  # the QML modules the plugin's page view needs
  plasma-workspace plasma-desktop kactivitymanagerd qml-module-qtwebengine qml-module-qtwebchannel
)

export DEBIAN_FRONTEND=noninteractive
# One apt at a time: benchmarks and build trees side by side install too.
if exec 9>>/tmp/haloscape-apt.lock 2>/dev/null; then
  flock 9
fi
$SUDO apt-get update -q
# Packages that come with a system service (nginx) must not start it: the
# tests run their own servers on ports of their own.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
