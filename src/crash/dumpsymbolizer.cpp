/*
 * Turns the crashed thread of a Linux minidump into named stack frames with elfutils libdwfl. walk
 * reports every module that has an absolute path at its load base, then attaches a one-thread
 * state whose callbacks serve registers from the dump's context and memory from its stack. onFrame
 * collects frames until maxFrames, and describe fills in function, file and line. exceptionCode
 * maps the dump's signal to an exception code and flags a SIGSEGV close to rsp as a stack
 * overflow.
 */
#include "crash/dumpsymbolizer.h"

#ifndef _WIN32

#include "crash/minidumpreader.h"

#include <elfutils/libdwfl.h>

#include <cxxabi.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct WalkState
{
    const MinidumpReader *dump;
    Dwfl *dwfl;
    std::size_t maxFrames;
    std::vector<StackFrame> frames;
};

// libdwfl calls this to list threads: the first call, with threadArg null, yields the dump's only
// thread and makes the WalkState its thread argument; the next call returns 0 and ends the list.
pid_t nextThread(Dwfl *, void *arg, void **threadArg)
{
    if (*threadArg)
        return 0;
    *threadArg = arg;
    return static_cast<pid_t>(static_cast<WalkState *>(arg)->dump->threadId());
}

// Only bytes that readStack can supply are readable, so the unwind stops where the dump holds no
// stack memory.
bool memoryRead(Dwfl *, Dwarf_Addr address, Dwarf_Word *result, void *arg)
{
    return static_cast<WalkState *>(arg)->dump->readStack(address, result, sizeof *result);
}

bool setInitialRegisters(Dwfl_Thread *thread, void *threadArg)
{
    const auto &c = static_cast<WalkState *>(threadArg)->dump->context();
    // DWARF numbering of x86-64: rax rdx rcx rbx rsi rdi rbp rsp r8-r15 rip.
    const Dwarf_Word registers[17] = {c.rax, c.rdx, c.rcx, c.rbx, c.rsi, c.rdi, c.rbp, c.rsp, c.r8,
                                      c.r9,  c.r10, c.r11, c.r12, c.r13, c.r14, c.r15, c.rip};
    return dwfl_thread_state_registers(thread, 0, 17, registers);
}

const Dwfl_Thread_Callbacks ThreadCallbacks = {nextThread, nullptr, memoryRead, setInitialRegisters, nullptr, nullptr};

// A pointer to a null path, so the standard debuginfo lookup uses its default search path.
char *debugInfoPath = nullptr;
const Dwfl_Callbacks ModuleCallbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                        dwfl_offline_section_address, &debugInfoPath};

std::string demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle returns malloc'ed memory, released by std::free; a name that does not
    // demangle (status not 0) is returned as it is.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

void describe(Dwfl *dwfl, Dwarf_Addr address, StackFrame &frame)
{
    Dwfl_Module *module = dwfl_addrmodule(dwfl, address);
    if (!module)
        return;
    if (const char *name = dwfl_module_addrname(module, address))
        frame.setFunction(demangled(name).c_str());
    if (Dwfl_Line *line = dwfl_module_getsrc(module, address)) {
        int lineNumber = 0;
        if (const char *file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr)) {
            frame.setFile(file);
            // A line number of zero or less is stored as 0.
            frame.line = lineNumber > 0 ? static_cast<unsigned>(lineNumber) : 0;
        }
    }
}

int onFrame(Dwfl_Frame *state, void *arg)
{
    auto *walk = static_cast<WalkState *>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    // A frame whose pc cannot be read ends the walk.
    if (!dwfl_frame_pc(state, &pc, &activation))
        return DWARF_CB_ABORT;
    walk->frames.emplace_back();
    // A return address points after the call; the call itself is one back.
    describe(walk->dwfl, activation ? pc : pc - 1, walk->frames.back());
    // Stops once maxFrames are collected: with maxFrames 1 only the innermost frame is kept.
    return walk->frames.size() >= walk->maxFrames ? DWARF_CB_ABORT : DWARF_CB_OK;
}

} // namespace

std::vector<StackFrame> DumpSymbolizer::walk(const MinidumpReader &dump, std::size_t maxFrames)
{
    if (!dump.hasContext() || maxFrames == 0)
        return {};
    Dwfl *dwfl = dwfl_begin(&ModuleCallbacks);
    if (!dwfl)
        return {};
    WalkState state{&dump, dwfl, maxFrames, {}};
    dwfl_report_begin(dwfl);
    for (const MinidumpReader::ModuleInfo &module : dump.modules()) {
        // libdwfl opens each module from disk, so empty and relative paths are skipped.
        if (module.path.empty() || module.path[0] != '/')
            continue;
        dwfl_report_elf(dwfl, module.path.c_str(), module.path.c_str(), -1, module.base, false);
    }
    dwfl_report_end(dwfl, nullptr, nullptr);

    // Unwinding starts from the context registers that setInitialRegisters hands over, beginning
    // at rip.
    if (dwfl_attach_state(dwfl, nullptr, static_cast<pid_t>(dump.threadId()), &ThreadCallbacks, &state)) {
        dwfl_getthread_frames(dwfl, static_cast<pid_t>(dump.threadId()), onFrame, &state);
    }
    // The faulting frame at least, even where unwinding could not start.
    if (state.frames.empty()) {
        state.frames.emplace_back();
        // Describes rip as it stands, without the one-back adjustment made for return addresses.
        describe(dwfl, dump.context().rip, state.frames.back());
    }
    dwfl_end(dwfl);
    return std::move(state.frames);
}

std::uint32_t DumpSymbolizer::exceptionCode(const MinidumpReader &dump)
{
    const int signo = static_cast<int>(dump.exceptionCode());
    bool stackOverflow = false;
    if (signo == SIGSEGV && dump.hasContext()) {
        // A fault just below the stack pointer: the stack ran out.
        const std::uint64_t fault = dump.exceptionAddress();
        const std::uint64_t sp = dump.context().rsp;
        // Distance is taken both ways: a fault at rsp minus 4096 is 4096 away, within 64 KiB, so
        // it counts as an overflow; a fault address of 0 never does.
        const std::uint64_t distance = fault > sp ? fault - sp : sp - fault;
        stackOverflow = fault != 0 && distance <= 64 * 1024;
    }
    return StackText::exceptionCodeForSignal(signo, static_cast<int>(dump.exceptionFlags()), stackOverflow);
}

#endif
