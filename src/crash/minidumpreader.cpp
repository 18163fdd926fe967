/*
 * Parses a minidump held entirely in memory. load takes ownership of the bytes, checks the header
 * and stream directory, then walks each stream and copies out only what the crash report uses: the
 * exception record, the architecture, platform and process id, one thread's context and stack, the
 * module list and the maps text. Every offset taken from the file passes through range before it
 * is dereferenced, with the sum computed in 64 bits. The accessors then return these cached
 * copies, and readStack serves unwinder reads from the saved stack bytes.
 */
#include "crash/minidumpreader.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace MinidumpFormat;

bool MinidumpReader::fail(const char *why)
{
    m_error = why;
    return false;
}

// True when size bytes at rva lie inside the buffer; on a 100-byte file, rva 96 with size 4 passes
// and size 5 fails.
bool MinidumpReader::range(std::uint32_t rva, std::uint64_t size) const
{
    return static_cast<std::uint64_t>(rva) + size <= m_bytes.size();
}

// A string is a 32-bit byte count followed by little-endian UTF-16 units, with no terminator
// counted; an odd count or one running past the file fails. A high surrogate followed by a low one
// combines: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A
// lone surrogate is encoded by itself as three bytes.
bool MinidumpReader::readString(std::uint32_t rva, std::string *out) const
{
    std::uint32_t bytes = 0;
    if (!range(rva, 4))
        return false;
    std::memcpy(&bytes, m_bytes.data() + rva, 4);
    if (bytes % 2 || !range(rva + 4, bytes))
        return false;
    out->clear();
    const std::uint8_t *p = m_bytes.data() + rva + 4;
    for (std::uint32_t i = 0; i < bytes / 2; ++i) {
        std::uint32_t code = p[2 * i] | (p[2 * i + 1] << 8);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < bytes / 2) {
            const std::uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code < 0x80) {
            out->push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (code >> 18)));
            out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return true;
}

bool MinidumpReader::loadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail("cannot open the dump");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return load(std::move(bytes));
}

// The collections, exception and context flag are reset before parsing, so a rejected file leaves
// none of an earlier dump's modules, stack or maps.
bool MinidumpReader::load(std::vector<std::uint8_t> bytes)
{
    m_bytes = std::move(bytes);
    m_error.clear();
    m_modules.clear();
    m_stack.clear();
    m_maps.clear();
    m_hasContext = false;
    m_exception = {};

    Header header{};
    if (!range(0, sizeof header))
        return fail("too short for a minidump");
    std::memcpy(&header, m_bytes.data(), sizeof header);
    // Only the low 16 bits of version are compared, so the high half may hold anything.
    if (header.signature != Signature || (header.version & 0xFFFF) != Version)
        return fail("not a minidump");
    // The count is widened before multiplying, so a count near 2^32 cannot wrap the size check.
    if (!range(header.streamDirectoryRva, std::uint64_t(header.numberOfStreams) * sizeof(Directory)))
        return fail("stream directory outside the file");

    std::uint32_t threadContextRva = 0;
    std::uint32_t threadContextSize = 0;
    bool sawException = false;
    for (std::uint32_t i = 0; i < header.numberOfStreams; ++i) {
        Directory entry{};
        std::memcpy(&entry, m_bytes.data() + header.streamDirectoryRva + i * sizeof entry, sizeof entry);
        const LocationDescriptor &at = entry.location;
        // Each stream is bounds-checked before its type is looked at, so even an unknown stream
        // lying outside the file fails the load.
        if (!range(at.rva, at.dataSize))
            return fail("stream outside the file");
        const std::uint8_t *data = m_bytes.data() + at.rva;
        switch (entry.streamType) {
        case ExceptionStream:
            if (at.dataSize < sizeof m_exception)
                return fail("short exception stream");
            std::memcpy(&m_exception, data, sizeof m_exception);
            sawException = true;
            break;
        case SystemInfoStream: {
            SystemInfo info{};
            if (at.dataSize < sizeof info)
                return fail("short system info");
            std::memcpy(&info, data, sizeof info);
            m_architecture = info.processorArchitecture;
            m_platform = info.platformId;
            break;
        }
        case MiscInfoStream: {
            MiscInfo misc{};
            // A short misc record is skipped rather than rejected.
            if (at.dataSize >= sizeof misc) {
                std::memcpy(&misc, data, sizeof misc);
                if (misc.flags1 & MiscInfoProcessId)
                    m_processId = misc.processId;
            }
            break;
        }
        case ThreadListStream: {
            std::uint32_t count = 0;
            if (at.dataSize < 4)
                return fail("short thread list");
            std::memcpy(&count, data, 4);
            // For example, a count of 2 needs 4 + 2 * 48 = 100 bytes.
            if (std::uint64_t(count) * sizeof(Thread) + 4 > at.dataSize)
                return fail("short thread list");
            for (std::uint32_t t = 0; t < count; ++t) {
                Thread thread{};
                std::memcpy(&thread, data + 4 + t * sizeof thread, sizeof thread);
                // Thread 0 is taken by default. A later thread replaces it only when an exception
                // stream came earlier in the directory and names that thread. Its stack is copied
                // only when the bytes lie in the file; otherwise the stack from an earlier pick
                // remains.
                if (t == 0 || (sawException && thread.threadId == m_exception.threadId)) {
                    threadContextRva = thread.threadContext.rva;
                    threadContextSize = thread.threadContext.dataSize;
                    if (range(thread.stack.memory.rva, thread.stack.memory.dataSize)) {
                        m_stackStart = thread.stack.startOfMemoryRange;
                        m_stack.assign(m_bytes.begin() + thread.stack.memory.rva,
                                       m_bytes.begin() + thread.stack.memory.rva + thread.stack.memory.dataSize);
                    }
                }
            }
            break;
        }
        case ModuleListStream: {
            std::uint32_t count = 0;
            if (at.dataSize < 4)
                return fail("short module list");
            std::memcpy(&count, data, 4);
            if (std::uint64_t(count) * sizeof(Module) + 4 > at.dataSize)
                return fail("short module list");
            for (std::uint32_t m = 0; m < count; ++m) {
                Module module{};
                std::memcpy(&module, data + 4 + m * sizeof module, sizeof module);
                ModuleInfo info;
                info.base = module.baseOfImage;
                info.size = module.sizeOfImage;
                // One module name outside the file rejects the whole dump.
                if (!readString(module.moduleNameRva, &info.path))
                    return fail("module name outside the file");
                // The record must hold more than its 4-byte signature; a 24-byte record yields a
                // 20-byte build id.
                if (module.cvRecord.dataSize > 4 && range(module.cvRecord.rva, module.cvRecord.dataSize)) {
                    std::uint32_t signature = 0;
                    std::memcpy(&signature, m_bytes.data() + module.cvRecord.rva, 4);
                    if (signature == CvSignatureElfBuildId)
                        info.buildId.assign(m_bytes.begin() + module.cvRecord.rva + 4,
                                            m_bytes.begin() + module.cvRecord.rva + module.cvRecord.dataSize);
                }
                m_modules.push_back(std::move(info));
            }
            break;
        }
        case LinuxMapsStream:
            // The maps bytes are taken at their full stream length, as stored.
            m_maps.assign(reinterpret_cast<const char *>(data), at.dataSize);
            break;
        default:
            break;
        }
    }
    // The exception names the context of the faulting thread.
    if (sawException && m_exception.threadContext.dataSize) {
        threadContextRva = m_exception.threadContext.rva;
        threadContextSize = m_exception.threadContext.dataSize;
    }
    // A context shorter than ContextAmd64Data is ignored. hasContext also needs the ContextAmd64
    // bit, so the zeroed context the writer emits without a ucontext reads as absent.
    if (threadContextSize >= sizeof m_context && range(threadContextRva, sizeof m_context)) {
        std::memcpy(&m_context, m_bytes.data() + threadContextRva, sizeof m_context);
        m_hasContext = (m_context.contextFlags & ContextAmd64) != 0;
    }
    // This check comes last, so even on this failure the other streams have been read and their
    // accessors return data.
    if (!sawException)
        return fail("no exception stream");
    return true;
}

// With stackStart 0x1000 and 0x100 saved bytes, address 0x10F8 with len 8 passes (0xF8 <= 0xF8),
// while len 16 fails (0xF8 > 0xF0).
bool MinidumpReader::readStack(std::uint64_t address, void *out, std::size_t len) const
{
    // Compared without adding to the address, which may lie anywhere in the
    // 64-bit space (a dump's registers, the unwinder's sums) and wrap.
    if (address < m_stackStart || len > m_stack.size() || address - m_stackStart > m_stack.size() - len)
        return false;
    std::memcpy(out, m_stack.data() + (address - m_stackStart), len);
    return true;
}
