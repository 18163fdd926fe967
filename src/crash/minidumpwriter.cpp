/*
 * Writes a minidump of the current process for one crashing thread, using static buffers and
 * direct system calls throughout the write path. prepare() is meant to run ahead of any crash: it
 * records the page size, processor data and a pipe used for the fallback memory read. write() then
 * reads /proc/self/maps, finds the ELF images mapped in it, and streams every record through
 * Output in a single pass. The header and stream directory are reserved as zeros at the start and
 * patched in once each stream's offset and size are known. Process memory is read through
 * readMemory, which zero-fills whatever cannot be read instead of faulting.
 */
#include "crash/minidumpwriter.h"

#ifndef _WIN32

#include "crash/minidumpformat.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <thread>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

using namespace MinidumpFormat;

namespace {

// Limits of what one dump holds.
constexpr std::size_t MapsCapacity = 4u << 20;
// Lines beyond this count stay in the maps text written to the dump but are not parsed into
// g_mappings.
constexpr std::size_t MaxMappings = 32768;
constexpr std::size_t MaxModules = 2048;
// The copied stack runs from 128 bytes below rsp up to StackAboveSp above it, clipped to the
// mapping.
constexpr std::uint64_t StackBelowSp = 128; // the x86-64 red zone
constexpr std::uint64_t StackAboveSp = 128 * 1024;
// g_wide holds MaxPathLength units plus one; toUtf16 stops before filling it, so longer paths are
// cut.
constexpr std::size_t MaxPathLength = 4096;

// One parsed maps line; end is exclusive, and pathLength is 0 for anonymous mappings.
struct Mapping
{
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t offset;
    bool readable;
    bool executable;
    const char *path; // into g_maps, not terminated
    std::size_t pathLength;
};

// base to end spans one ELF image's file-backed mappings; nameRva and cvRecord are set by write()
// when the strings are written.
struct ModuleEntry
{
    std::uint64_t base;
    std::uint64_t end;
    const char *path;
    std::size_t pathLength;
    std::uint8_t buildId[64];
    std::size_t buildIdLength;
    std::uint32_t nameRva;
    LocationDescriptor cvRecord;
};

// Gathered by prepare().
struct Prepared
{
    // These defaults stand if prepare() was never called: one processor, 4096-byte pages, and no
    // pipe, which disables the fallback read.
    std::uint8_t processors = 1;
    std::uint32_t vendor[3] = {};
    std::uint32_t versionInformation = 0;
    std::uint32_t featureInformation = 0;
    std::uint64_t pageSize = 4096;
    int memoryPipe[2] = {-1, -1};
} g_prepared;

// Static storage for the maps text and the tables derived from it, overwritten on each write().
char g_maps[MapsCapacity];
std::size_t g_mapsLength = 0;
Mapping g_mappings[MaxMappings];
std::size_t g_mappingCount = 0;
ModuleEntry g_modules[MaxModules];
std::size_t g_moduleCount = 0;
// Staging buffer for writeMemory, one 64 KiB chunk at a time.
std::uint8_t g_copy[64 * 1024];
char16_t g_wide[MaxPathLength + 1];

// Buffered sequential output that knows its file offset.
class Output
{
public:
    explicit Output(int fd)
        : m_fd(fd)
    {
    }

    // The offset of the next byte: bytes already flushed plus bytes still buffered.
    std::uint32_t position() const { return static_cast<std::uint32_t>(m_flushed + m_used); }
    bool ok() const { return m_ok; }

    // Data goes into the shared buffer, which is flushed when full. After any failed write,
    // further data is dropped and ok() reports false.
    void write(const void *data, std::size_t length)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        while (length && m_ok) {
            if (m_used == sizeof s_buffer)
                flush();
            const std::size_t room = sizeof s_buffer - m_used;
            const std::size_t chunk = length < room ? length : room;
            std::memcpy(s_buffer + m_used, bytes, chunk);
            m_used += chunk;
            bytes += chunk;
            length -= chunk;
        }
    }
    void zeros(std::size_t length)
    {
        static const std::uint8_t zero[256] = {};
        while (length) {
            const std::size_t chunk = length < sizeof zero ? length : sizeof zero;
            write(zero, chunk);
            length -= chunk;
        }
    }
    // For example, at position 37 with alignment 8, rest is 5, so 3 zeros are written and the next
    // record starts at 40.
    void align(std::size_t alignment)
    {
        const std::size_t rest = position() % alignment;
        if (rest)
            zeros(alignment - rest);
    }
    // Overwrites bytes already written (the header and directory at the start).
    void patch(std::uint32_t offset, const void *data, std::size_t length)
    {
        // Buffered bytes are written first; pwrite then changes the earlier bytes without moving
        // the file offset that later sequential writes use.
        flush();
        if (m_ok && pwrite(m_fd, data, length, offset) != static_cast<ssize_t>(length))
            m_ok = false;
    }
    void flush()
    {
        std::size_t done = 0;
        while (m_ok && done < m_used) {
            const ssize_t n = ::write(m_fd, s_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // m_flushed advances even after a failure, so position() keeps matching the layout the
        // caller recorded.
        m_flushed += m_used;
        m_used = 0;
    }

private:
    // One buffer shared by every Output object, so only one may be writing at a time.
    static std::uint8_t s_buffer[64 * 1024];
    int m_fd;
    std::size_t m_used = 0;
    std::size_t m_flushed = 0;
    bool m_ok = true;
};
std::uint8_t Output::s_buffer[64 * 1024];

// Consumes hex digits and leaves p on the first other character; with no digits it returns 0 and p
// does not move.
std::uint64_t parseHex(const char *&p, const char *end)
{
    std::uint64_t value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + static_cast<std::uint64_t>(c - 'A' + 10);
        else
            break;
    }
    return value;
}

void skipSpaces(const char *&p, const char *end)
{
    while (p < end && *p == ' ')
        ++p;
}

// Skips one field up to a space or newline, then the spaces after it.
void skipField(const char *&p, const char *end)
{
    while (p < end && *p != ' ' && *p != '\n')
        ++p;
    skipSpaces(p, end);
}

// Each line reads as start-end perms offset device inode path; the text is kept for the maps
// stream and the parsed lines for lookups.
void readMaps()
{
    g_mapsLength = 0;
    g_mappingCount = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Reads until end of file, an error or a full buffer, retrying reads interrupted by signals.
    while (g_mapsLength < MapsCapacity) {
        const ssize_t n = read(fd, g_maps + g_mapsLength, MapsCapacity - g_mapsLength);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        g_mapsLength += static_cast<std::size_t>(n);
    }
    close(fd);
    // A map that did not fit ends at its last whole line.
    while (g_mapsLength && g_maps[g_mapsLength - 1] != '\n')
        --g_mapsLength;

    const char *p = g_maps;
    const char *const end = g_maps + g_mapsLength;
    while (p < end && g_mappingCount < MaxMappings) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        Mapping m{};
        m.start = parseHex(p, lineEnd);
        if (p < lineEnd && *p == '-')
            ++p;
        m.end = parseHex(p, lineEnd);
        skipSpaces(p, lineEnd);
        // The permission field needs 4 characters; the first gives readable and the third
        // executable.
        if (lineEnd - p >= 4) {
            m.readable = p[0] == 'r';
            m.executable = p[2] == 'x';
        }
        skipField(p, lineEnd); // permissions
        m.offset = parseHex(p, lineEnd);
        skipSpaces(p, lineEnd);
        skipField(p, lineEnd); // device
        skipField(p, lineEnd); // inode
        // The path runs from the first non-space after the inode to the end of the line.
        m.path = p;
        m.pathLength = static_cast<std::size_t>(lineEnd - p);
        g_mappings[g_mappingCount++] = m;
        p = lineEnd + 1;
    }
}

// Linear scan that returns the first mapping containing address.
const Mapping *mappingAt(std::uint64_t address)
{
    for (std::size_t i = 0; i < g_mappingCount; ++i) {
        if (address >= g_mappings[i].start && address < g_mappings[i].end)
            return &g_mappings[i];
    }
    return nullptr;
}

// The mapping that starts closest above address, when it starts less than
// a stack guard gap away.
const Mapping *mappingAbove(std::uint64_t address)
{
    constexpr std::uint64_t GuardGap = 1u << 20;
    const Mapping *found = nullptr;
    for (std::size_t i = 0; i < g_mappingCount; ++i) {
        const Mapping &m = g_mappings[i];
        // With rsp at 0x7000 unmapped, mappings starting at 0x8000 and 0x9000 give 0x8000, and one
        // starting at 0x200000 lies beyond the 1 MiB gap and is ignored.
        if (m.start > address && m.start - address <= GuardGap && (!found || m.start < found->start))
            found = &m;
    }
    return found;
}

bool samePath(const Mapping &a, const Mapping &b)
{
    return a.pathLength == b.pathLength && std::memcmp(a.path, b.path, a.pathLength) == 0;
}

// Reads the GNU build id of the ELF image mapped at base from its notes.
void readBuildId(ModuleEntry &module)
{
    module.buildIdLength = 0;
    Elf64_Ehdr header;
    // The image must be 64-bit ELF with standard-size program headers, at most 64 of them;
    // anything else leaves the build id empty.
    if (!MinidumpWriter::readMemory(&header, module.base, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > 64)
        return;
    static Elf64_Phdr headers[64];
    // Program headers are read from base + e_phoff, so they must lie in readable memory of the
    // image.
    if (!MinidumpWriter::readMemory(headers, module.base + header.e_phoff, header.e_phnum * sizeof(Elf64_Phdr)))
        return;
    std::uint64_t firstLoad = ~std::uint64_t(0);
    for (int i = 0; i < header.e_phnum; ++i) {
        if (headers[i].p_type == PT_LOAD && headers[i].p_vaddr < firstLoad)
            firstLoad = headers[i].p_vaddr;
    }
    if (firstLoad == ~std::uint64_t(0))
        return;
    // The load bias maps a segment's p_vaddr to its runtime address: a shared object at base
    // 0x7f0000400000 whose lowest PT_LOAD is at vaddr 0 gets that base as bias, while an image
    // linked at 0x400000 and loaded there gets bias 0.
    const std::uint64_t bias = module.base - (firstLoad & ~(g_prepared.pageSize - 1));
    static std::uint8_t notes[4096];
    for (int i = 0; i < header.e_phnum; ++i) {
        if (headers[i].p_type != PT_NOTE)
            continue;
        // A note segment larger than 4096 bytes is searched only in its first 4096 bytes.
        const std::size_t size = headers[i].p_memsz < sizeof notes ? headers[i].p_memsz : sizeof notes;
        if (!MinidumpWriter::readMemory(notes, bias + headers[i].p_vaddr, size))
            continue;
        std::size_t at = 0;
        while (at + sizeof(Elf64_Nhdr) <= size) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes + at, sizeof note);
            const std::size_t nameAt = at + sizeof note;
            // Name and descriptor are each padded to 4 bytes: with namesz 4 and descsz 20, the
            // name sits at at + 12, the descriptor at at + 16, and the next note at at + 36.
            const std::size_t descAt = nameAt + ((note.n_namesz + 3u) & ~3u);
            const std::size_t next = descAt + ((note.n_descsz + 3u) & ~3u);
            if (next > size)
                break;
            // The owner must be exactly "GNU" with its terminator, and ids longer than 64 bytes
            // are skipped.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + nameAt, "GNU", 4) == 0 &&
                note.n_descsz > 0 && note.n_descsz <= sizeof module.buildId) {
                std::memcpy(module.buildId, notes + descAt, note.n_descsz);
                module.buildIdLength = note.n_descsz;
                return;
            }
            at = next;
        }
    }
}

void collectModules()
{
    g_moduleCount = 0;
    for (std::size_t i = 0; i < g_mappingCount && g_moduleCount < MaxModules; ++i) {
        const Mapping &first = g_mappings[i];
        // An image starts at a readable mapping of an absolute path at file offset 0.
        if (first.offset != 0 || !first.readable || first.pathLength == 0 || first.path[0] != '/')
            continue;
        char magic[SELFMAG];
        // The magic is checked in memory, so mapped files that are not ELF are skipped.
        if (!MinidumpWriter::readMemory(magic, first.start, sizeof magic) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
            continue;
        ModuleEntry &module = g_modules[g_moduleCount];
        module.base = first.start;
        module.end = first.end;
        module.path = first.path;
        module.pathLength = first.pathLength;
        // The image's later segments: same file, possibly with anonymous
        // mappings (bss, alignment gaps) between them.
        for (std::size_t j = i + 1; j < g_mappingCount; ++j) {
            const Mapping &next = g_mappings[j];
            if (next.pathLength == 0)
                continue;
            // The image ends at a mapping of another file or at another offset-0 mapping of the
            // same file, which starts a new image; module.end is therefore the end of its last
            // file-backed segment.
            if (!samePath(first, next) || next.offset == 0)
                break;
            module.end = next.end;
        }
        readBuildId(module);
        ++g_moduleCount;
    }
}

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::size_t toUtf16(const char *text, std::size_t length, char16_t *out, std::size_t capacity)
{
    std::size_t count = 0;
    std::size_t i = 0;
    // Stopping at count + 2 keeps room for a surrogate pair plus at least one unused unit.
    while (i < length && count + 2 < capacity) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0xFFFD;
        std::size_t extra = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            extra = 3;
        }
        ++i;
        // A continuation byte or an unknown lead byte seen first leaves extra at 0 and is invalid;
        // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        bool valid = c < 0x80 || extra > 0;
        for (std::size_t k = 0; k < extra; ++k) {
            if (i >= length || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
            ++i;
        }
        // Lead bytes F5 to F7 can reach past the Unicode range: F7 BF BF BF builds 0x1FFFFF and is
        // replaced.
        if (!valid || code > 0x10FFFF)
            code = 0xFFFD;
        // 0x1F600 becomes 0xF600 after the subtraction and is written as D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out[count++] = static_cast<char16_t>(0xD800 + (code >> 10));
            out[count++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out[count++] = static_cast<char16_t>(code);
        }
    }
    return count;
}

// A length-prefixed UTF-16 string; returns its offset.
std::uint32_t writeString(Output &out, const char *text, std::size_t length)
{
    // The stored byte count excludes the 2-byte terminator: "/lib" writes 8, then 8 bytes of
    // units, then 2 zero bytes, 14 bytes in all.
    out.align(4);
    const std::uint32_t rva = out.position();
    const std::size_t units = toUtf16(text, length, g_wide, sizeof g_wide / sizeof g_wide[0]);
    const std::uint32_t bytes = static_cast<std::uint32_t>(units * 2);
    out.write(&bytes, sizeof bytes);
    out.write(g_wide, units * 2);
    out.zeros(2);
    return rva;
}

// Copies [start, end) of process memory into the file; unreadable pages are
// written as zeros.
void writeMemory(Output &out, std::uint64_t start, std::uint64_t end)
{
    // The readMemory result is ignored because unreadable pages are already zeros, so exactly end
    // - start bytes are written, matching the size recorded before the call.
    for (std::uint64_t at = start; at < end;) {
        const std::uint64_t chunk = (end - at) < sizeof g_copy ? (end - at) : sizeof g_copy;
        MinidumpWriter::readMemory(g_copy, at, static_cast<std::size_t>(chunk));
        out.write(g_copy, static_cast<std::size_t>(chunk));
        at += chunk;
    }
}

// Reads a decimal number and skips one following dot; on "5.15.0-rc" three calls give 5, 15 and 0.
std::uint32_t parseVersionPart(const char *&p)
{
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + static_cast<std::uint32_t>(*p++ - '0');
    if (*p == '.')
        ++p;
    return value;
}

void fillContext(ContextAmd64Data &context, const void *ucontextPointer)
{
    // The context is cleared first, so with a null ucontext or on another architecture
    // contextFlags stays 0 and the reader reports no context.
    std::memset(&context, 0, sizeof context);
#if defined(__x86_64__)
    const auto *uc = static_cast<const ucontext_t *>(ucontextPointer);
    if (!uc)
        return;
    const greg_t *g = uc->uc_mcontext.gregs;
    context.contextFlags = ContextAmd64All;
    context.rax = static_cast<std::uint64_t>(g[REG_RAX]);
    context.rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    context.rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    context.rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    context.rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    context.rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    context.rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    context.rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    context.r8 = static_cast<std::uint64_t>(g[REG_R8]);
    context.r9 = static_cast<std::uint64_t>(g[REG_R9]);
    context.r10 = static_cast<std::uint64_t>(g[REG_R10]);
    context.r11 = static_cast<std::uint64_t>(g[REG_R11]);
    context.r12 = static_cast<std::uint64_t>(g[REG_R12]);
    context.r13 = static_cast<std::uint64_t>(g[REG_R13]);
    context.r14 = static_cast<std::uint64_t>(g[REG_R14]);
    context.r15 = static_cast<std::uint64_t>(g[REG_R15]);
    context.rip = static_cast<std::uint64_t>(g[REG_RIP]);
    context.eFlags = static_cast<std::uint32_t>(g[REG_EFL]);
    // REG_CSGSFS packs four 16-bit selectors: cs in the low bits, then gs, then fs, with the top
    // one stored as ss.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    context.segCs = static_cast<std::uint16_t>(segments & 0xFFFF);
    context.segGs = static_cast<std::uint16_t>((segments >> 16) & 0xFFFF);
    context.segFs = static_cast<std::uint16_t>((segments >> 32) & 0xFFFF);
    context.segSs = static_cast<std::uint16_t>((segments >> 48) & 0xFFFF);
    if (uc->uc_mcontext.fpregs) {
        static_assert(sizeof(*uc->uc_mcontext.fpregs) == sizeof context.fltSave);
        // fpregs is read through readMemory so a bad pointer yields zeros rather than a fault;
        // MXCSR sits at byte 24 of the FXSAVE image.
        MinidumpWriter::readMemory(context.fltSave, reinterpret_cast<std::uintptr_t>(uc->uc_mcontext.fpregs),
                                   sizeof context.fltSave);
        std::memcpy(&context.mxCsr, context.fltSave + 24, sizeof context.mxCsr);
    }
#else
    (void)ucontextPointer;
#endif
}

} // namespace

// Meant to run before any crash, so that write() can use the gathered values without calling into
// the library.
void MinidumpWriter::prepare()
{
    const unsigned processors = std::thread::hardware_concurrency();
    // Clamped to 1 through 255 to fit the 8-bit field; 0 means the count is unknown.
    g_prepared.processors = static_cast<std::uint8_t>(processors == 0 ? 1 : (processors > 255 ? 255 : processors));
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        g_prepared.pageSize = static_cast<std::uint64_t>(page);
#if defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // Leaf 0 returns the vendor text in ebx, edx, ecx, so this order keeps its characters in
        // sequence.
        g_prepared.vendor[0] = b;
        g_prepared.vendor[1] = d;
        g_prepared.vendor[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        g_prepared.versionInformation = a;
        g_prepared.featureInformation = d;
    }
#endif
    // The fallback way to read memory without faulting, when
    // process_vm_readv is not allowed: write it into a pipe.
    if (g_prepared.memoryPipe[0] < 0 && pipe2(g_prepared.memoryPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_prepared.memoryPipe[0] = -1;
        g_prepared.memoryPipe[1] = -1;
    }
}

// Returns true only when every byte was read; bytes that could not be read are left as zeros.
bool MinidumpWriter::readMemory(void *out, std::uint64_t address, std::size_t len)
{
    auto *bytes = static_cast<std::uint8_t *>(out);
    std::memset(bytes, 0, len);
    bool complete = true;
    // Page by page so that one unreadable page spoils only itself.
    std::size_t done = 0;
    while (done < len) {
        const std::uint64_t at = address + done;
        // With 4096-byte pages, address 0x1FF0 and len 0x20, pageEnd is (0x1FF0 | 0xFFF) + 1 =
        // 0x2000, giving two chunks of 0x10 bytes.
        const std::uint64_t pageEnd = (at | (g_prepared.pageSize - 1)) + 1;
        std::size_t chunk = static_cast<std::size_t>(pageEnd - at);
        if (chunk > len - done)
            chunk = len - done;
        iovec local{bytes + done, chunk};
        iovec remote{reinterpret_cast<void *>(static_cast<std::uintptr_t>(at)), chunk};
        ssize_t n = syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL);
        // When process_vm_readv is unavailable or refused, writing from the address into the pipe
        // fails with EFAULT on unmapped memory instead of raising a signal, and the bytes are then
        // read back from the other end.
        if (n < 0 && (errno == ENOSYS || errno == EPERM) && g_prepared.memoryPipe[1] >= 0) {
            n = ::write(g_prepared.memoryPipe[1], remote.iov_base, chunk);
            if (n > 0) {
                const ssize_t got = ::read(g_prepared.memoryPipe[0], bytes + done, static_cast<std::size_t>(n));
                if (got != n)
                    n = -1;
            }
        }
        // A short or failed chunk is zeroed whole and marks the read incomplete.
        if (n != static_cast<ssize_t>(chunk)) {
            std::memset(bytes + done, 0, chunk);
            complete = false;
        }
        done += chunk;
    }
    return complete;
}

bool MinidumpWriter::write(int fd, const Crash &crash)
{
    // The maps must be read first because collectModules works from g_mappings.
    readMaps();
    collectModules();

    // System info, misc info, thread list, memory list, exception, module list and the maps text.
    constexpr std::uint32_t StreamCount = 7;
    Directory directory[StreamCount] = {};
    std::uint32_t stream = 0;
    Output out(fd);
    // The placeholder is 32 + 7 * 12 = 116 bytes, aligned to 120 before the first stream.
    out.zeros(sizeof(Header) + sizeof directory);
    out.align(8);

    // System information, with the kernel in the service pack text.
    utsname system{};
    uname(&system);
    SystemInfo info{};
    info.processorArchitecture = ArchitectureAmd64;
    info.numberOfProcessors = g_prepared.processors;
    info.platformId = PlatformLinux;
    const char *release = system.release;
    info.majorVersion = parseVersionPart(release);
    info.minorVersion = parseVersionPart(release);
    info.buildNumber = parseVersionPart(release);
    std::memcpy(info.vendorId, g_prepared.vendor, sizeof info.vendorId);
    info.versionInformation = g_prepared.versionInformation;
    info.featureInformation = g_prepared.featureInformation;
    // Large enough for all four uname fields plus separators; the copy loop keeps one byte spare.
    static char csd[sizeof system.sysname + sizeof system.release + sizeof system.version + sizeof system.machine + 4];
    std::size_t csdLength = 0;
    for (const char *part : {system.sysname, system.release, system.version, system.machine}) {
        if (csdLength)
            csd[csdLength++] = ' ';
        for (; *part && csdLength + 1 < sizeof csd; ++part)
            csd[csdLength++] = *part;
    }
    // The string goes out first so its offset is known when SystemInfo is written.
    info.csdVersionRva = writeString(out, csd, csdLength);
    out.align(8);
    directory[stream++] = {SystemInfoStream, {sizeof info, out.position()}};
    out.write(&info, sizeof info);

    MiscInfo misc{};
    misc.sizeOfInfo = sizeof misc;
    misc.flags1 = MiscInfoProcessId;
    misc.processId = static_cast<std::uint32_t>(crash.pid);
    directory[stream++] = {MiscInfoStream, {sizeof misc, out.position()}};
    out.write(&misc, sizeof misc);

    // The crashing thread: its context, then its stack.
    static ContextAmd64Data context;
    fillContext(context, crash.ucontext);
    out.align(16);
    // The thread record and the exception record both point at this one context.
    const LocationDescriptor contextLocation{sizeof context, out.position()};
    out.write(&context, sizeof context);

    std::uint64_t stackStart = 0;
    std::uint64_t stackEnd = 0;
    if (const Mapping *stack = mappingAt(context.rsp)) {
        // With rsp 0x7ffd0000 in the mapping 0x7ffc0000 to 0x7ffe0000, the range is 0x7ffcff80 to
        // 0x7ffe0000, since only 64 KiB lie above rsp.
        stackStart = context.rsp - StackBelowSp < stack->start ? stack->start : context.rsp - StackBelowSp;
        stackEnd = stack->end - context.rsp > StackAboveSp ? context.rsp + StackAboveSp : stack->end;
    } else if (const Mapping *above = mappingAbove(context.rsp)) {
        // A stack that overflowed: the pointer went past the end of the
        // stack, the frames are in the mapping just above it.
        stackStart = above->start;
        // Up to 128 KiB is copied from the start of the mapping above.
        stackEnd = above->end - above->start > StackAboveSp ? above->start + StackAboveSp : above->end;
    }
    out.align(16);
    // With no mapping found, start and end stay 0, and the stack is empty.
    const MemoryDescriptor stackMemory{stackStart, {static_cast<std::uint32_t>(stackEnd - stackStart), out.position()}};
    writeMemory(out, stackStart, stackEnd);

    out.align(8);
    Thread thread{};
    thread.threadId = static_cast<std::uint32_t>(crash.tid);
    thread.stack = stackMemory;
    thread.threadContext = contextLocation;
    const std::uint32_t threadCount = 1;
    directory[stream++] = {ThreadListStream,
                           {static_cast<std::uint32_t>(sizeof threadCount + sizeof thread), out.position()}};
    out.write(&threadCount, sizeof threadCount);
    out.write(&thread, sizeof thread);

    out.align(8);
    // An empty stack leaves the memory list with no entries.
    const std::uint32_t rangeCount = stackEnd > stackStart ? 1 : 0;
    directory[stream++] = {
        MemoryListStream,
        {static_cast<std::uint32_t>(sizeof rangeCount + rangeCount * sizeof stackMemory), out.position()}};
    out.write(&rangeCount, sizeof rangeCount);
    if (rangeCount)
        out.write(&stackMemory, sizeof stackMemory);

    out.align(8);
    ExceptionStreamData exception{};
    exception.threadId = static_cast<std::uint32_t>(crash.tid);
    // On Linux the signal number goes in the code and si_code in the flags.
    exception.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(crash.signo);
    exception.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(crash.siCode);
    exception.exceptionRecord.exceptionAddress = crash.faultAddress;
    exception.threadContext = contextLocation;
    directory[stream++] = {ExceptionStream, {sizeof exception, out.position()}};
    out.write(&exception, sizeof exception);

    // Module names and build ids first: the list refers to them.
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        ModuleEntry &module = g_modules[i];
        // Names and build-id records are written before the module list so each Module can carry
        // their offsets.
        module.nameRva = writeString(out, module.path, module.pathLength);
        module.cvRecord = {0, 0};
        if (module.buildIdLength) {
            out.align(4);
            // The cv record is the 4-byte signature followed by the build id, which is the layout
            // the reader checks.
            module.cvRecord = {static_cast<std::uint32_t>(4 + module.buildIdLength), out.position()};
            const std::uint32_t signature = CvSignatureElfBuildId;
            out.write(&signature, sizeof signature);
            out.write(module.buildId, module.buildIdLength);
        }
    }
    out.align(8);
    const std::uint32_t moduleCount = static_cast<std::uint32_t>(g_moduleCount);
    directory[stream++] = {
        ModuleListStream,
        {static_cast<std::uint32_t>(sizeof moduleCount + g_moduleCount * sizeof(Module)), out.position()}};
    out.write(&moduleCount, sizeof moduleCount);
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        const ModuleEntry &entry = g_modules[i];
        Module module{};
        module.baseOfImage = entry.base;
        module.sizeOfImage = static_cast<std::uint32_t>(entry.end - entry.base);
        module.moduleNameRva = entry.nameRva;
        module.cvRecord = entry.cvRecord;
        out.write(&module, sizeof module);
    }

    // The maps text is written raw, unaligned and unterminated, with only its length in the
    // directory.
    directory[stream++] = {LinuxMapsStream, {static_cast<std::uint32_t>(g_mapsLength), out.position()}};
    out.write(g_maps, g_mapsLength);
    // Everything is flushed before the patches go to the start of the file.
    out.flush();

    Header header{};
    header.signature = Signature;
    header.version = Version;
    // numberOfStreams is the count actually filled, and the directory directly follows the header.
    header.numberOfStreams = stream;
    header.streamDirectoryRva = sizeof(Header);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds of the realtime clock, truncated to 32 bits.
    header.timeDateStamp = static_cast<std::uint32_t>(now.tv_sec);
    out.patch(0, &header, sizeof header);
    out.patch(sizeof header, directory, stream * sizeof(Directory));
    // ok() reflects every buffered write and both patches.
    return out.ok();
}

#endif
