#pragma once

// A small test runner for the Windows test programs, which are built without
// Qt (and so without Qt Test). Each program registers its cases with
// WT_TEST; main runs all of them, or those named on the command line, and
// returns non-zero when one fails.

#include <sstream>
#include <string>
#include <vector>

namespace wintest {

struct Failure
{
    std::string message;
};

void registerCase(const char *name, void (*function)());
[[noreturn]] void fail(const char *file, int line, const std::string &message);

// Names the current row of a table of cases in failure messages.
class Row final
{
public:
    explicit Row(std::string name);
    ~Row();
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;
};

// Options given on the command line (words starting with "--").
bool hasOption(const char *option);

// A program may run in another role than the tests (a child process the test
// starts, say): the hook sees the command line first and returns the exit
// code of that role, or -1 to run the tests.
void setEntryHook(int (*hook)(int argc, char **argv));

template <typename T>
std::string show(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string show(const std::string &value)
{
    return '"' + value + '"';
}

inline std::string show(bool value)
{
    return value ? "true" : "false";
}

template <typename A, typename B>
std::string describe(const char *actualText, const A &actual, const char *expectedText, const B &expected)
{
    return std::string("compared values differ\n   actual (") + actualText + "): " + show(actual) + "\n   expected (" +
           expectedText + "): " + show(expected);
}

struct Registration
{
    Registration(const char *name, void (*function)()) { registerCase(name, function); }
};

struct EntryRegistration
{
    explicit EntryRegistration(int (*hook)(int, char **)) { setEntryHook(hook); }
};

} // namespace wintest

#define WT_TEST(name)                                                                                                  \
    static void name();                                                                                                \
    static const wintest::Registration name##Registration(#name, &name);                                               \
    static void name()

#define WT_ENTRY(hook) static const wintest::EntryRegistration wtEntryRegistration(&hook)

#define WT_VERIFY(condition)                                                                                           \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            wintest::fail(__FILE__, __LINE__, "'" #condition "' is false");                                            \
    } while (false)

#define WT_COMPARE(actual, expected)                                                                                   \
    do {                                                                                                               \
        const auto &wtActual = (actual);                                                                               \
        const auto &wtExpected = (expected);                                                                           \
        if (!(wtActual == wtExpected))                                                                                 \
            wintest::fail(__FILE__, __LINE__, wintest::describe(#actual, wtActual, #expected, wtExpected));            \
    } while (false)
