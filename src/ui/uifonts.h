#pragma once

// The dialogs name the Windows interface font. Where it is missing, the font
// families are mapped to a CJK font that exists on this system, so Latin and
// Chinese text come from one consistent face.
namespace UiFonts {
// Installs the substitutions once per process; later calls do nothing.
void ensureSubstitutes();
} // namespace UiFonts
