#pragma once

// Linux only: unwinds the crashed thread of a minidump with the modules'
// unwind tables (libdw) and names each frame: function, source file and line
// where the module has them.

#ifndef _WIN32

#include "crash/stacktext.h"

#include <vector>

class MinidumpReader;

class DumpSymbolizer final
{
public:
    // At most maxFrames frames, innermost first; empty without a context.
    static std::vector<StackFrame> walk(const MinidumpReader &dump, std::size_t maxFrames = StackText::MaxFrames);
    // The exception code of the dump's signal (see StackText).
    static std::uint32_t exceptionCode(const MinidumpReader &dump);

private:
    DumpSymbolizer() = delete;
};

#endif
