// A crash dump as the crash report program finds it in the dump folder:
// read, its stack walked with the modules it names, its exception named and
// the report's stack text made. Checks that reading never reaches outside
// the dump's bytes (the sanitizers see that) and that a stack read only
// succeeds for memory the dump holds.

#include "fuzzsupport.h"

#include "crash/dumpsymbolizer.h"
#include "crash/minidumpreader.h"
#include "crash/stacktext.h"

#include <cstring>
#include <vector>

namespace {
// Reads through the reader at an address and checks the result against
// the captured stack.
void probe(const MinidumpReader &dump, std::uint64_t address)
{
    std::uint64_t word = 0;
    const bool read = dump.readStack(address, &word, sizeof word);
    const std::uint64_t start = dump.stackStart();
    const std::size_t size = dump.stack().size();
    const bool held = address >= start && size >= sizeof word && address - start <= size - sizeof word;
    FUZZ_CHECK(read == held, QStringLiteral("stack read at %1 (stack %2 + %3 bytes): %4")
                                 .arg(address, 0, 16)
                                 .arg(start, 0, 16)
                                 .arg(size)
                                 .arg(read ? QStringLiteral("read") : QStringLiteral("refused")));
    if (read)
        FUZZ_CHECK(std::memcmp(&word, dump.stack().data() + (address - start), sizeof word) == 0,
                   QStringLiteral("stack read returned other bytes"));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MinidumpReader dump;
    if (!dump.load(std::vector<std::uint8_t>(data, data + size)))
        return 0;
    if (dump.hasContext()) {
        const auto &context = dump.context();
        for (std::uint64_t address : {context.rsp, context.rbp, context.rsp + 8, context.rbp + 8, context.rip})
            probe(dump, address);
    }
    probe(dump, dump.stackStart());
    probe(dump, dump.stackStart() + dump.stack().size());

    const std::vector<StackFrame> frames = DumpSymbolizer::walk(dump);
    FUZZ_CHECK(frames.size() <= StackText::MaxFrames, QStringLiteral("more frames than asked for"));
    const std::string text = StackText::format(DumpSymbolizer::exceptionCode(dump), frames);
    FUZZ_CHECK(text.find("\r\n") != std::string::npos, QStringLiteral("no stack text"));
    return 0;
}
