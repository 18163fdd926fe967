#pragma once

// Linux only: writes a minidump of the crashing thread from a signal handler.
// Only async-signal-safe system calls, no allocation: every buffer is static
// storage, process memory is read through calls that fail instead of
// faulting. Readable by standard tools (lldb -c): header, system info,
// process id, exception, the crashing thread's context and stack memory,
// module list with build ids, and the memory map as text.

#ifndef _WIN32

#include <cstdint>
#include <sys/types.h>

class MinidumpWriter final
{
public:
    struct Crash
    {
        int signo = 0;
        int siCode = 0;
        std::uint64_t faultAddress = 0;
        pid_t pid = 0;
        pid_t tid = 0;
        const void *ucontext = nullptr; // the handler's third argument
    };

    // Facts that never change, gathered at start-up (not signal-safe).
    static void prepare();
    // Writes the dump into fd (positioned at 0). Signal-safe. False when a
    // write failed; what was written by then is left as it is.
    static bool write(int fd, const Crash &crash);

    // Copies len bytes of this process's memory at address into out; bytes
    // that cannot be read become 0. Returns whether all could be read.
    static bool readMemory(void *out, std::uint64_t address, std::size_t len);

private:
    MinidumpWriter() = delete;
};

#endif
