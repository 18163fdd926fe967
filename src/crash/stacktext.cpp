/*
 * Turns a crash's exception code and a short list of symbolised frames into the fixed text layout
 * the header describes. Only the std::string overload allocates. ExceptionNames maps each code to
 * its name, and exceptionCodeForSignal chooses such a code for a POSIX signal, so both platforms
 * print the same names. TextSink writes into the caller's buffer and keeps counting past its end.
 * That lets format report the length it needed, and the string overload relies on this to size its
 * buffer from a first pass that writes nothing.
 */
#include "crash/stacktext.h"

#include <csignal>
#include <cstring>

namespace {

struct NamedCode
{
    std::uint32_t code;
    const char *name;
};

using namespace StackText;

// exceptionName searches this linearly; a code missing from it prints as the unknown line.
constexpr NamedCode ExceptionNames[] = {
    {AccessViolation, "EXCEPTION_ACCESS_VIOLATION"},
    {DatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {Breakpoint, "EXCEPTION_BREAKPOINT"},
    {SingleStep, "EXCEPTION_SINGLE_STEP"},
    {ArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {FltDenormalOperand, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {FltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {FltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT"},
    {FltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION"},
    {FltOverflow, "EXCEPTION_FLT_OVERFLOW"},
    {FltStackCheck, "EXCEPTION_FLT_STACK_CHECK"},
    {FltUnderflow, "EXCEPTION_FLT_UNDERFLOW"},
    {IntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {IntOverflow, "EXCEPTION_INT_OVERFLOW"},
    {PrivInstruction, "EXCEPTION_PRIV_INSTRUCTION"},
    {InPageError, "EXCEPTION_IN_PAGE_ERROR"},
    {IllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {NoncontinuableException, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {StackOverflow, "EXCEPTION_STACK_OVERFLOW"},
    {InvalidDisposition, "EXCEPTION_INVALID_DISPOSITION"},
    {GuardPage, "EXCEPTION_GUARD_PAGE"},
    {InvalidHandle, "EXCEPTION_INVALID_HANDLE"},
};

// Appends to a fixed buffer, counting what did not fit.
class TextSink
{
public:
    TextSink(char *out, std::size_t size)
        : m_out(out)
        , m_size(size)
    {
        // With size 0, the measuring pass where out may be null, no byte is ever touched, here or
        // in append.
        if (m_size)
            m_out[0] = '\0';
    }

    void append(const char *text)
    {
        for (; *text; ++text) {
            // One byte is always kept for the terminator, so at most size - 1 characters land:
            // with size 4, appending "abcd" stores "abc" while length() still reaches 4.
            if (m_length + 1 < m_size) {
                m_out[m_length] = *text;
                m_out[m_length + 1] = '\0';
            }
            ++m_length;
        }
    }

    void appendUnsigned(unsigned value)
    {
        char digits[16];
        std::size_t count = 0;
        // The do-while makes 0 still produce the digit "0". Digits come out least significant
        // first (407 gives 7, 0, 4) and are reversed into text below.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && count < sizeof digits);
        char text[sizeof digits + 1];
        for (std::size_t i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];
        text[count] = '\0';
        append(text);
    }

    std::size_t length() const { return m_length; }

private:
    char *m_out;
    std::size_t m_size;
    std::size_t m_length = 0;
};

// Truncates to size - 1 characters. A null text, as StackWalker passes to clear a frame, leaves an
// empty string.
void copyTerminated(char *out, std::size_t size, const char *text)
{
    if (!text) {
        out[0] = '\0';
        return;
    }
    std::size_t i = 0;
    for (; i + 1 < size && text[i]; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

} // namespace

void StackFrame::setFunction(const char *name)
{
    copyTerminated(function, sizeof function, name);
}

void StackFrame::setFile(const char *path)
{
    copyTerminated(file, sizeof file, path);
}

namespace StackText {

const char *exceptionName(std::uint32_t code)
{
    for (const NamedCode &entry : ExceptionNames) {
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}

std::size_t format(char *out, std::size_t size, std::uint32_t exceptionCode, const StackFrame *frames,
                   std::size_t frameCount)
{
    TextSink text(out, size);
    // Codes outside the table, including the 0 that exceptionCodeForSignal returns for other
    // signals, take the unknown line.
    if (const char *name = exceptionName(exceptionCode)) {
        text.append("Exception: ");
        text.append(name);
    } else {
        text.append("Unknown Exception...");
    }
    text.append("\r\n");
    for (int i = 0; i < 66; ++i)
        text.append("-");
    text.append("\r\n");
    for (std::size_t i = 0; i < frameCount; ++i) {
        const StackFrame &frame = frames[i];
        text.append("Function : ");
        // An empty field means the lookup for that frame found nothing.
        text.append(frame.function[0] ? frame.function : "UnkownFunction");
        text.append("\r\n    [Source File : ");
        text.append(frame.file[0] ? frame.file : "UnkownFile");
        text.append("]\r\n    [Source Line : ");
        text.appendUnsigned(frame.line);
        text.append("]\r\n");
    }
    return text.length();
}

std::string format(std::uint32_t exceptionCode, const std::vector<StackFrame> &frames)
{
    // The first pass only measures. The second gets length + 1 bytes so the terminator fits, and
    // resize then drops that terminator from the string.
    const std::size_t length = format(nullptr, 0, exceptionCode, frames.data(), frames.size());
    std::string text(length + 1, '\0');
    format(text.data(), text.size(), exceptionCode, frames.data(), frames.size());
    text.resize(length);
    return text;
}

#ifndef _WIN32
std::uint32_t exceptionCodeForSignal(int signo, int siCode, bool stackOverflow)
{
    switch (signo) {
    case SIGSEGV:
        // Whether a SIGSEGV counts as overflow is decided by the caller; here it only selects the
        // code.
        return stackOverflow ? StackOverflow : AccessViolation;
    case SIGBUS:
        // Any SIGBUS other than an alignment fault is reported as an in-page error.
        return siCode == BUS_ADRALN ? DatatypeMisalignment : InPageError;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV:
            return IntDivideByZero;
        case FPE_INTOVF:
            return IntOverflow;
        case FPE_FLTDIV:
            return FltDivideByZero;
        case FPE_FLTOVF:
            return FltOverflow;
        case FPE_FLTUND:
            return FltUnderflow;
        case FPE_FLTRES:
            return FltInexactResult;
        case FPE_FLTSUB:
            // FPE_FLTSUB is a subscript out of range, hence the array bounds code.
            return ArrayBoundsExceeded;
        // FPE_FLTINV and any unlisted si_code fall to the invalid operation code.
        default:
            return FltInvalidOperation;
        }
    case SIGILL:
        return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? PrivInstruction : IllegalInstruction;
    case SIGTRAP:
        // A trace trap is a single step; any other si_code, TRAP_BRKPT among them, becomes a
        // breakpoint.
        return siCode == TRAP_TRACE ? SingleStep : Breakpoint;
    default:
        return 0;
    }
}
#endif

} // namespace StackText
