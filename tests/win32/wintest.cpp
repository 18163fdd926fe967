/*
 * Runs the cases that WT_TEST registers while static objects are built: registerCase appends them
 * to a shared list, and main calls each selected case in registration order, turning a thrown
 * Failure or std::exception into a FAIL line and counting the others as passed. Row objects push
 * and pop names on a second shared stack, which fail appends after the file and line so a failing
 * table row is named in the message. Words starting with "--" become options for hasOption, and an
 * entry hook set through WT_ENTRY may take over the run first.
 */
#include "wintest.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace wintest {

namespace {

struct Case
{
    const char *name;
    void (*function)();
};

std::vector<Case> &cases()
{
    // A function-local static is built on first use, so registrations made from static
    // initializers in other files always find it constructed.
    static std::vector<Case> all;
    return all;
}

std::vector<std::string> &rows()
{
    static std::vector<std::string> stack;
    return stack;
}

std::vector<std::string> g_options;
int (*g_entryHook)(int, char **) = nullptr;

} // namespace

void setEntryHook(int (*hook)(int, char **))
{
    g_entryHook = hook;
}

void registerCase(const char *name, void (*function)())
{
    cases().push_back(Case{name, function});
}

void fail(const char *file, int line, const std::string &message)
{
    std::string where = std::string(file) + ":" + std::to_string(line);
    for (const std::string &row : rows())
        where += " [" + row + "]";
    throw Failure{where + ": " + message};
}

Row::Row(std::string name)
{
    rows().push_back(std::move(name));
}

Row::~Row()
{
    rows().pop_back();
}

bool hasOption(const char *option)
{
    for (const std::string &given : g_options) {
        if (given == option)
            return true;
    }
    return false;
}

} // namespace wintest

int main(int argc, char **argv)
{
    using namespace wintest;
    // A negative status from the hook means the tests run instead.
    if (g_entryHook) {
        const int status = g_entryHook(argc, argv);
        if (status >= 0)
            return status;
    }
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0)
            g_options.emplace_back(argv[i]);
        else
            wanted.emplace_back(argv[i]);
    }
    int run = 0;
    int failed = 0;
    for (const Case &test : cases()) {
        // With no names given every case is selected; otherwise a case runs only when its name
        // matches one of them exactly.
        bool selected = wanted.empty();
        for (const std::string &name : wanted)
            selected = selected || name == test.name;
        if (!selected)
            continue;
        ++run;
        std::string problem;
        try {
            test.function();
        } catch (const Failure &failure) {
            problem = failure.message;
        } catch (const std::exception &error) {
            problem = std::string("exception: ") + error.what();
        }
        rows().clear();
        if (problem.empty()) {
            std::printf("PASS   %s\n", test.name);
        } else {
            ++failed;
            std::printf("FAIL!  %s\n   %s\n", test.name, problem.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("Totals: %d passed, %d failed\n", run - failed, failed);
    // Exit code 2 tells an empty selection apart from 1 for a failed case.
    if (run == 0) {
        std::printf("no test case matches\n");
        return 2;
    }
    return failed == 0 ? 0 : 1;
}
