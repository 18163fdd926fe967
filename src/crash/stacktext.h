#pragma once

// The short symbolic stack trace that goes with a crash record. Plain C++
// without allocation so that it can be built in a dying process (the Windows
// filter) as well as in the crash report program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One frame of the crashed thread. An empty function or file means the
// symbol or the line information was not found.
struct StackFrame
{
    static constexpr std::size_t NameSize = 2000;
    static constexpr std::size_t FileSize = 520;

    char function[NameSize] = {};
    char file[FileSize] = {};
    unsigned line = 0;

    void setFunction(const char *name);
    void setFile(const char *path);
};

namespace StackText {
// At most this many frames are walked and written.
inline constexpr std::size_t MaxFrames = 6;

// The exception codes the text names (the Windows status values).
enum ExceptionCode : std::uint32_t {
    AccessViolation = 0xC0000005u,
    DatatypeMisalignment = 0x80000002u,
    Breakpoint = 0x80000003u,
    SingleStep = 0x80000004u,
    ArrayBoundsExceeded = 0xC000008Cu,
    FltDenormalOperand = 0xC000008Du,
    FltDivideByZero = 0xC000008Eu,
    FltInexactResult = 0xC000008Fu,
    FltInvalidOperation = 0xC0000090u,
    FltOverflow = 0xC0000091u,
    FltStackCheck = 0xC0000092u,
    FltUnderflow = 0xC0000093u,
    IntDivideByZero = 0xC0000094u,
    IntOverflow = 0xC0000095u,
    PrivInstruction = 0xC0000096u,
    InPageError = 0xC0000006u,
    IllegalInstruction = 0xC000001Du,
    NoncontinuableException = 0xC0000025u,
    StackOverflow = 0xC00000FDu,
    InvalidDisposition = 0xC0000026u,
    GuardPage = 0x80000001u,
    InvalidHandle = 0xC0000008u,
};

// "EXCEPTION_ACCESS_VIOLATION" and the like; nullptr for a code outside the
// table.
const char *exceptionName(std::uint32_t code);

// Writes the text into out (always terminated when size > 0) and returns its
// length, or the length it would have had when out was too small. Lines end
// in "\r\n":
//   Exception: <name>                 ("Unknown Exception..." off the table)
//   ------------------------------------------------------------------
//   Function : <name or UnkownFunction>
//       [Source File : <file or UnkownFile>]
//       [Source Line : <line>]
// with the last three lines once per frame.
std::size_t format(char *out, std::size_t size, std::uint32_t exceptionCode, const StackFrame *frames,
                   std::size_t frameCount);
std::string format(std::uint32_t exceptionCode, const std::vector<StackFrame> &frames);

#ifndef _WIN32
// The exception code a POSIX crash signal stands for. si_code tells the
// kinds of SIGFPE, SIGILL and SIGBUS apart; stackOverflow marks a SIGSEGV
// whose fault address lies at the end of the stack. 0 (outside the table)
// for signals that have no such code, SIGABRT among them.
std::uint32_t exceptionCodeForSignal(int signo, int siCode, bool stackOverflow);
#endif
} // namespace StackText
