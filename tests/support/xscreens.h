#pragma once

#include <QRect>
#include <QString>

// Switches the second output of the two-screen test server (Xorg with the
// dummy driver, tests marked DUAL_SCREEN) on, off or to another side with
// xrandr while the test runs, and waits until Qt shows the change. Each
// output is 1280x720; DUMMY0 is the primary one.
namespace XScreens {

enum class Side { RightOfPrimary, LeftOfPrimary };

inline constexpr int ScreenWidth = 1280;
inline constexpr int ScreenHeight = 720;

// True on the two-screen server (it has the output DUMMY1).
bool available();
// Switches DUMMY1 on beside DUMMY0 (or moves it there); true once Qt has two
// screens in that layout.
bool showSecond(Side side = Side::RightOfPrimary);
// Switches DUMMY1 on right of DUMMY0 at 960x540, a smaller screen of the
// same shape; true once Qt has it.
bool showSecondSmaller();
// Switches DUMMY1 off and puts DUMMY0 back at 0,0; true once Qt has one screen.
bool hideSecond();
// The geometry Qt gives the screen of that output, or a null rect.
QRect geometry(const QString &output);

} // namespace XScreens
