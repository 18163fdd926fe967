/*
 * Reads and writes string values in the Windows registry and measures volumes, using Win32 calls
 * alone. Both registry functions first turn a textual key path into a predefined root handle and a
 * subkey through splitKey, and an unknown prefix fails before any registry call. Reading asks for
 * the value's size, allocates a buffer and then reads, asking again when the value grew in
 * between. Writing creates the key when it is absent.
 */
#include "config/win32system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

namespace Win32System {

namespace {

struct RegistryPath
{
    HKEY root = nullptr;
    std::wstring subKey;
};

// Prefixes match case-insensitively, and the key must be longer than its prefix, so "HKCU\" alone
// yields a null root, which both callers treat as failure. Example: "hkcu\Software\X" gives
// HKEY_CURRENT_USER and "Software\X".
RegistryPath splitKey(const std::wstring &key)
{
    static const struct
    {
        const wchar_t *name;
        HKEY root;
    } roots[] = {
        {L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
        {L"HKCU\\", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
        {L"HKLM\\", HKEY_LOCAL_MACHINE},
    };
    for (const auto &root : roots) {
        const std::wstring prefix = root.name;
        if (key.size() > prefix.size() && _wcsnicmp(key.c_str(), prefix.c_str(), prefix.size()) == 0)
            return RegistryPath{root.root, key.substr(prefix.size())};
    }
    return RegistryPath{};
}

} // namespace

std::wstring readRegistryString(const std::wstring &key, const std::wstring &name)
{
    const RegistryPath path = splitKey(key);
    if (!path.root)
        return std::wstring();
    HKEY handle = nullptr;
    if (RegOpenKeyExW(path.root, path.subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring value;
    // The value may change between asking its size and reading it: try again
    // while it keeps growing.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            break;
        // One zero-filled element more than the reported size keeps a terminator even when the
        // stored data has none; 10 bytes give 6 elements.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD read = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LONG status =
            RegQueryValueExW(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &read);
        // ERROR_MORE_DATA means the value grew after it was sized, so its size is asked again;
        // after four attempts value stays empty.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            // Stored strings need not end in a terminator; the buffer has one more.
            std::size_t length = read / sizeof(wchar_t);
            // Trailing terminators are dropped: a read of 12 bytes holding "abcd" and two nulls
            // gives length 6, trimmed to 4.
            while (length > 0 && buffer[length - 1] == L'\0')
                --length;
            value.assign(buffer.data(), length);
        }
        break;
    }
    RegCloseKey(handle);
    return value;
}

bool writeRegistryString(const std::wstring &key, const std::wstring &name, const std::wstring &value)
{
    const RegistryPath path = splitKey(key);
    if (!path.root)
        return false;
    HKEY handle = nullptr;
    if (RegCreateKeyExW(path.root, path.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminator, so the stored REG_SZ data ends in one.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LONG status =
        RegSetValueExW(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

std::uint64_t diskSpace(const std::wstring &path, bool total)
{
    ULARGE_INTEGER availableToCaller{};
    ULARGE_INTEGER totalBytes{};
    ULARGE_INTEGER freeBytes{};
    // availableToCaller is filled but not used; the free figure is freeBytes, which ignores
    // per-user quotas.
    if (!GetDiskFreeSpaceExW(path.c_str(), &availableToCaller, &totalBytes, &freeBytes))
        return 0;
    return total ? totalBytes.QuadPart : freeBytes.QuadPart;
}

} // namespace Win32System
