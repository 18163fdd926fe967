#pragma once

// Windows only: walks and symbolises the faulting thread's stack with
// dbghelp, in the dying process. Plain C++ over <windows.h>; every buffer is
// static storage so that a thread that ran out of stack can still use it.

#ifdef _WIN32

#include "crash/stacktext.h"

#include <windows.h>

class StackWalker final
{
public:
    // Reads PROCESSOR_ARCHITECTURE: "EM64T" and "AMD64" walk as x64, "x86" as
    // i386, anything else (or nothing) disables the walk.
    StackWalker();

    static DWORD machineTypeFor(const char *processorArchitecture);

    // Fills the frame list from the exception's context (at most six).
    void walkStack(EXCEPTION_POINTERS *exception);
    // The stack text of the last walk, in static storage.
    const char *stackText();

    DWORD machineType() const { return m_machineType; }
    std::size_t frameCount() const { return m_frameCount; }
    const StackFrame &frame(std::size_t index) const { return m_frames[index]; }

private:
    StackWalker(const StackWalker &) = delete;
    StackWalker &operator=(const StackWalker &) = delete;

    DWORD m_machineType = 0;
    DWORD m_exceptionCode = 0;
    StackFrame m_frames[StackText::MaxFrames];
    std::size_t m_frameCount = 0;
    char m_text[StackText::MaxFrames * (StackFrame::NameSize + StackFrame::FileSize + 96) + 256] = {};
};

#endif
