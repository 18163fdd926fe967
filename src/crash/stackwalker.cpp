/*
 * Walks the faulting thread's stack with dbghelp from inside the dying process, fills
 * StackWalker's frame array, and renders it through StackText::format on request. The constructor
 * fixes the machine type once. walkStack needs a non-zero machine type to walk, but it still
 * records the exception code and opens and closes the symbol handler. The context copy and symbol
 * buffer are file-level statics shared by every StackWalker, so two walks must not run at once.
 */
#include "crash/stackwalker.h"

#ifdef _WIN32

#include <dbghelp.h>

#include <cstring>

namespace {

// SYMBOL_INFO followed by room for a 2000-character name.
union SymbolBuffer {
    SYMBOL_INFO info;
    // The union lets SYMBOL_INFO's trailing Name run on into the extra NameSize bytes.
    char bytes[sizeof(SYMBOL_INFO) + StackFrame::NameSize];
};
SymbolBuffer g_symbol;
CONTEXT g_context;

} // namespace

StackWalker::StackWalker()
{
    char architecture[32] = {};
    const DWORD length = GetEnvironmentVariableA("PROCESSOR_ARCHITECTURE", architecture, sizeof architecture);
    // GetEnvironmentVariableA returns 0 for a missing variable and a size at least the buffer's
    // when the value does not fit, so only a value read whole is matched.
    m_machineType = (length > 0 && length < sizeof architecture) ? machineTypeFor(architecture) : 0;
}

DWORD StackWalker::machineTypeFor(const char *processorArchitecture)
{
    if (!processorArchitecture)
        return 0;
    if (std::strcmp(processorArchitecture, "EM64T") == 0 || std::strcmp(processorArchitecture, "AMD64") == 0)
        return IMAGE_FILE_MACHINE_AMD64;
    if (std::strcmp(processorArchitecture, "x86") == 0)
        return IMAGE_FILE_MACHINE_I386;
    return 0;
}

void StackWalker::walkStack(EXCEPTION_POINTERS *exception)
{
    m_frameCount = 0;
    // The code is kept even without a context, so the text can still name the exception with no
    // frames.
    m_exceptionCode = (exception && exception->ExceptionRecord) ? exception->ExceptionRecord->ExceptionCode : 0;
    if (!exception || !exception->ContextRecord)
        return;

    const HANDLE process = GetCurrentProcess();
    // TRUE loads symbols for every module already in the process.
    if (!SymInitialize(process, nullptr, TRUE))
        return;
    if (m_machineType != 0) {
        // StackWalk64 changes the context it is given: walk a copy.
        std::memcpy(&g_context, exception->ContextRecord, sizeof g_context);
        STACKFRAME64 frame;
        std::memset(&frame, 0, sizeof frame);
#if defined(_M_X64) || defined(__x86_64__)
        frame.AddrPC.Offset = g_context.Rip;
        frame.AddrStack.Offset = g_context.Rsp;
        frame.AddrFrame.Offset = g_context.Rbp;
#elif defined(_M_IX86) || defined(__i386__)
        frame.AddrPC.Offset = g_context.Eip;
        frame.AddrStack.Offset = g_context.Esp;
        frame.AddrFrame.Offset = g_context.Ebp;
#endif
        frame.AddrPC.Mode = AddrModeFlat;
        frame.AddrStack.Mode = AddrModeFlat;
        frame.AddrFrame.Mode = AddrModeFlat;

        while (m_frameCount < StackText::MaxFrames &&
               StackWalk64(m_machineType, process, GetCurrentThread(), &frame, &g_context, nullptr,
                           SymFunctionTableAccess64, SymGetModuleBase64, nullptr)) {
            // A zero frame address ends the walk before that frame is recorded.
            if (frame.AddrFrame.Offset == 0)
                break;
            StackFrame &out = m_frames[m_frameCount++];
            // Cleared first, so a failed symbol or line lookup leaves empty fields, which format
            // prints as unknown.
            out.setFunction(nullptr);
            out.setFile(nullptr);
            out.line = 0;

            std::memset(&g_symbol, 0, sizeof g_symbol);
            g_symbol.info.SizeOfStruct = sizeof(SYMBOL_INFO);
            // MaxNameLen is one less than the extra room, leaving a byte for the terminator.
            g_symbol.info.MaxNameLen = StackFrame::NameSize - 1;
            DWORD64 symbolDisplacement = 0;
            if (SymFromAddr(process, frame.AddrPC.Offset, &symbolDisplacement, &g_symbol.info))
                out.setFunction(g_symbol.info.Name);

            IMAGEHLP_LINE64 line;
            std::memset(&line, 0, sizeof line);
            line.SizeOfStruct = sizeof line;
            DWORD lineDisplacement = 0;
            if (SymGetLineFromAddr64(process, frame.AddrPC.Offset, &lineDisplacement, &line)) {
                out.setFile(line.FileName);
                out.line = line.LineNumber;
            }
        }
    }
    // Reached both after a walk and when the machine type was 0.
    SymCleanup(process);
}

const char *StackWalker::stackText()
{
    // Reformatted on every call, so it reflects the latest walk; text longer than m_text is cut,
    // still terminated.
    StackText::format(m_text, sizeof m_text, m_exceptionCode, m_frames, m_frameCount);
    return m_text;
}

#endif
