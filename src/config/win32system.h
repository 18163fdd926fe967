#pragma once

#include <cstdint>
#include <string>

// The registry values and the disk query of the Windows build, over the
// Win32 API only (no Qt), so that they are built and tested on their own.
namespace Win32System {

// key is a full registry path starting with "HKEY_CURRENT_USER\" or
// "HKEY_LOCAL_MACHINE\" (also "HKCU\" / "HKLM\"); the 64-bit view of the
// registry is used. An absent key or value, or one that is not a string,
// reads as empty.
std::wstring readRegistryString(const std::wstring &key, const std::wstring &name);
// Creates the key when needed. False when the key cannot be opened or written.
bool writeRegistryString(const std::wstring &key, const std::wstring &name, const std::wstring &value);

// Total capacity of the volume holding path when total is true, else its free
// bytes (all of them, not only those available to this user); 0 when the
// volume cannot be read.
std::uint64_t diskSpace(const std::wstring &path, bool total);

} // namespace Win32System
