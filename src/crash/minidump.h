#pragma once

// Crash capture, installed as the very first step of main. Plain C++: what
// runs in the dying process uses no Qt type and, on Linux, only
// async-signal-safe calls.
//
// On a crash it writes a minidump "DumpFile-<device id>-<yyyyMMdd>-<hhmmss>.dmp"
// (local time of the crash) into the dump folder and starts the crash report
// program, which sends the fatal record and uploads the dump; the process
// then ends the way the crash would have ended it. With a debugger attached
// nothing is written and the debugger gets the crash.

#include <cstddef>

namespace MiniDump {

struct Settings
{
    const char *dumpDir = nullptr;      // absolute, UTF-8, must exist
    const char *deviceId = nullptr;     // made safe for a file name
    const char *uploaderPath = nullptr; // the crash report program
};

// Copies the settings into static storage and installs the filter (Windows)
// or the signal handlers (Linux). Returns false when it could not.
bool install(const Settings &settings);

// Called first in the filter, on the faulting thread: asks the desktop to
// repaint. Windows only; on Linux the crash report program does it over its
// own display connection.
void setRepaintHook(void (*hook)());

// "DumpFile-<id>-<yyyyMMdd>-<hhmmss>.dmp" into out, without allocation.
// Characters of id other than letters, digits, '.', '_' and '-' become '_'
// so the id can never leave the dump folder. Returns the length, or 0 when
// out is too small.
std::size_t formatDumpName(char *out, std::size_t size, const char *deviceId, int year, int month, int day, int hour,
                           int minute, int second);

// Called in a child between vfork and execve (Linux): every signal that has
// a handler goes back to its default action, then no signal stays blocked.
// The handlers are the parent's, on the parent's memory: none may run in the
// child.
void resetSignalsForExec();

// Test seam: the local time used for the next dump name instead of the clock
// (all zero: the clock again).
void setFixedTimeForTests(int year, int month, int day, int hour, int minute, int second);

} // namespace MiniDump
