// The registry values and the disk query of the Windows build, under Wine.

#include "wintest.h"

#include "config/win32system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

using Win32System::diskSpace;
using Win32System::readRegistryString;
using Win32System::writeRegistryString;

// Each path names its root as the first segment; the rows below also try the short HKCU form and a
// path with no root.
const std::wstring UuidKey = L"HKEY_CURRENT_USER\\Software\\Brenlo\\Haloscape";
// Written through the functions under test, this path must land literally under WOW6432Node, which
// registryStringsRoundTrip checks with the plain API.
const std::wstring RunKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// Turns wide text into UTF-8 so WT_COMPARE can print both sides as std::string: the first call
// only measures the byte count and the second fills the sized buffer, while empty text returns
// early because a zero-length conversion gives no size.
std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}

// Reads a value with the plain API, to see where and how it was stored.
bool storedValue(HKEY root, const wchar_t *subKey, const wchar_t *name, DWORD *type, std::wstring *value)
{
    HKEY key = nullptr;
    // KEY_WOW64_64KEY reads the 64-bit view, so the subkey is taken as written and not redirected,
    // which lets the tests see the literal WOW6432Node path.
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024] = {};
    // The zeroed buffer keeps its last wchar_t free, so the text stays terminated for assign even
    // when the value fills the rest.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    const bool found =
        RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE *>(buffer), &bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    // value keeps its old text when the query fails, which is why emptyStringIsKept starts from a
    // non-empty string.
    if (found)
        value->assign(buffer);
    return found;
}

WT_TEST(registryStringsRoundTrip)
{
    const struct
    {
        const char *name;
        std::wstring key;
        std::wstring value;
    } rows[] = {
        {"device id", UuidKey, L"0f3c9b1e2d4a4e5f8a6b7c8d9e0f11221765000000000"},
        {"text outside Latin-1", UuidKey, L"\u58c1\u7eb8 \u00e9"},
        {"executable path in the Run key", RunKey, L"C:\\Program Files\\Haloscape\\haloscape.exe"},
        {"short root names", L"HKCU\\Software\\Brenlo\\Haloscape", L"short"},
    };
    for (const auto &row : rows) {
        wintest::Row named(row.name);
        WT_VERIFY(writeRegistryString(row.key, L"TestValue", row.value));
        // Both sides go through utf8 so a mismatch prints as readable text; the row with CJK
        // characters and an accented letter checks that text outside Latin-1 survives the round
        // trip.
        WT_COMPARE(utf8(readRegistryString(row.key, L"TestValue")), utf8(row.value));
    }
    // The Run value lands under the literal WOW6432Node path of the 64-bit
    // view, as a plain string.
    DWORD type = 0;
    std::wstring stored;
    WT_VERIFY(storedValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                          L"TestValue", &type, &stored));
    WT_COMPARE(type, DWORD(REG_SZ));
    WT_COMPARE(utf8(stored), std::string("C:\\Program Files\\Haloscape\\haloscape.exe"));
}

// Turning start-up off keeps the value with an empty text.
WT_TEST(emptyStringIsKept)
{
    WT_VERIFY(writeRegistryString(RunKey, L"Haloscape", L"C:\\haloscape.exe"));
    WT_VERIFY(writeRegistryString(RunKey, L"Haloscape", L""));
    WT_COMPARE(utf8(readRegistryString(RunKey, L"Haloscape")), std::string());
    DWORD type = 0;
    std::wstring stored = L"not read";
    WT_VERIFY(storedValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                          L"Haloscape", &type, &stored));
    WT_COMPARE(type, DWORD(REG_SZ));
    WT_VERIFY(stored.empty());
}

WT_TEST(registryReadsThatFindNothing)
{
    HKEY key = nullptr;
    // Sets up a key holding a REG_DWORD so the third row reads a value that exists but is no
    // string; the return codes here are not checked.
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\BrenloSDK", 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                    &key, nullptr);
    const DWORD number = 42;
    RegSetValueExW(key, L"NUMBER", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), sizeof number);
    RegCloseKey(key);

    const struct
    {
        const char *name;
        std::wstring key;
        std::wstring value;
    } rows[] = {
        {"absent value", L"HKEY_CURRENT_USER\\Software\\BrenloSDK", L"BRENLOSDK_DEVICE_ID"},
        {"absent key", L"HKEY_CURRENT_USER\\Software\\NoSuchMaker\\NoSuchProgram", L"UUID"},
        {"value that is no string", L"HKEY_CURRENT_USER\\Software\\BrenloSDK", L"NUMBER"},
        {"root we do not use", L"HKEY_USERS\\.DEFAULT\\Software", L"UUID"},
        {"no root at all", L"Software\\Brenlo\\Haloscape", L"UUID"},
    };
    for (const auto &row : rows) {
        wintest::Row named(row.name);
        // Every kind of miss reads back as an empty string.
        WT_COMPARE(utf8(readRegistryString(row.key, row.value)), std::string());
    }
    // A path without a root is refused for writing as well.
    WT_VERIFY(!writeRegistryString(L"Software\\Brenlo\\Haloscape", L"UUID", L"x"));
}

WT_TEST(diskSpaceOfTheVolume)
{
    // The second argument picks the total size (true) or the free bytes (false) of the volume
    // holding the path.
    const std::uint64_t total = diskSpace(L"C:\\", true);
    const std::uint64_t free = diskSpace(L"C:\\", false);
    WT_VERIFY(total > 0);
    WT_VERIFY(free > 0);
    WT_VERIFY(free <= total);
    // All free bytes, not only those this user may fill.
    ULARGE_INTEGER availableToCaller{};
    WT_VERIFY(GetDiskFreeSpaceExW(L"C:\\", &availableToCaller, nullptr, nullptr));
    // The first output of GetDiskFreeSpaceExW counts only what the caller may use, so the free
    // count must be at least that much.
    WT_VERIFY(free >= availableToCaller.QuadPart);
    // A folder on the volume answers for its volume.
    WT_COMPARE(diskSpace(L"C:\\windows\\system32", true), total);
}

WT_TEST(diskSpaceWithoutVolume)
{
    // Wine maps C: and Z: only.
    for (const wchar_t *path : {L"Q:\\", L"Q:\\haloscapecache"}) {
        wintest::Row named(utf8(path));
        // Q: is not mapped, so both queries answer 0 for the drive root and for a folder under it.
        WT_COMPARE(diskSpace(path, true), std::uint64_t(0));
        WT_COMPARE(diskSpace(path, false), std::uint64_t(0));
    }
}

} // namespace
