/*
 * Declares the fixed-size records of a minidump file: a header that points to a directory of typed
 * streams, where each stream is found through a LocationDescriptor giving its byte size and file
 * offset. Records are packed to 4-byte alignment so that 8-byte fields keep their on-disk
 * positions, and the static_asserts at the end pin each size. The writer fills these structures
 * and writes them raw, and the reader copies them back out of its byte buffer with memcpy. Any
 * change to a field's order or width therefore changes the file format for both sides.
 */
#pragma once

// The on-disk structures of the minidump format that the Linux writer and the
// crash report program's reader share, little-endian as on disk. Linux dumps
// follow the usual convention for that platform: the exception code is the
// signal number and the exception flags hold si_code.

#include <cstdint>

namespace MinidumpFormat {

inline constexpr std::uint32_t Signature = 0x504d444du; // "MDMP"
inline constexpr std::uint32_t Version = 0xa793u;

// Stored in Directory::streamType; the reader skips any type it has no case for, MemoryListStream
// included.
enum StreamType : std::uint32_t {
    ThreadListStream = 3,
    ModuleListStream = 4,
    MemoryListStream = 5,
    ExceptionStream = 6,
    SystemInfoStream = 7,
    MiscInfoStream = 15,
    LinuxMapsStream = 0x47670009u, // /proc/<pid>/maps as text
};

inline constexpr std::uint16_t ArchitectureAmd64 = 9;
inline constexpr std::uint32_t PlatformLinux = 0x8201u;
inline constexpr std::uint32_t ContextAmd64 = 0x00100000u;
// This is the value the writer puts in contextFlags; the reader only tests the ContextAmd64 bit
// when deciding whether a context is present.
inline constexpr std::uint32_t ContextAmd64All =
    ContextAmd64 | 0x1u | 0x2u | 0x4u | 0x8u; // control, integer, segments, float
// Bit in MiscInfo::flags1 marking processId as filled; the reader takes processId only when it is
// set.
inline constexpr std::uint32_t MiscInfoProcessId = 1;
// Leads a module's cvRecord; the bytes that follow it, up to the record's dataSize, are the ELF
// build id.
inline constexpr std::uint32_t CvSignatureElfBuildId = 0x4270454cu; // "LEpB"

#pragma pack(push, 4)

// dataSize is a byte count and rva an offset from the start of the file; the reader requires rva +
// dataSize to fall within the file before it reads.
struct LocationDescriptor
{
    std::uint32_t dataSize;
    std::uint32_t rva;
};

// streamDirectoryRva points at numberOfStreams Directory entries; the writer places them directly
// after the header, at offset 32.
struct Header
{
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t numberOfStreams;
    std::uint32_t streamDirectoryRva;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};

struct Directory
{
    std::uint32_t streamType;
    LocationDescriptor location;
};

// startOfMemoryRange is the address in the crashed process, while memory locates the copied bytes
// inside the file.
struct MemoryDescriptor
{
    std::uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};

// stack and threadContext are file locations; the writer emits a single thread whose context the
// exception record also points to.
struct Thread
{
    std::uint32_t threadId;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor threadContext;
};

// The writer fills only code, flags and address; numberParameters and exceptionInformation stay
// zero.
struct ExceptionRecord
{
    std::uint32_t exceptionCode;
    std::uint32_t exceptionFlags;
    std::uint64_t exceptionRecord;
    std::uint64_t exceptionAddress;
    std::uint32_t numberParameters;
    std::uint32_t unusedAlignment;
    std::uint64_t exceptionInformation[15];
};

// The alignment field keeps exceptionRecord at offset 8 under 4-byte packing.
struct ExceptionStreamData
{
    std::uint32_t threadId;
    std::uint32_t alignment;
    ExceptionRecord exceptionRecord;
    LocationDescriptor threadContext;
};

// csdVersionRva is the offset of a length-prefixed UTF-16 string; the Linux writer stores the
// joined uname fields there.
struct SystemInfo
{
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;
    std::uint16_t processorRevision;
    std::uint8_t numberOfProcessors;
    std::uint8_t productType;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    std::uint32_t csdVersionRva;
    std::uint16_t suiteMask;
    std::uint16_t reserved2;
    std::uint32_t vendorId[3];
    std::uint32_t versionInformation;
    std::uint32_t featureInformation;
    std::uint32_t amdExtendedCpuFeatures;
};

// sizeOfInfo holds the record's own size, 24.
struct MiscInfo
{
    std::uint32_t sizeOfInfo;
    std::uint32_t flags1;
    std::uint32_t processId;
    std::uint32_t processCreateTime;
    std::uint32_t processUserTime;
    std::uint32_t processKernelTime;
};

// Thirteen 32-bit values, 52 bytes; the writer leaves them zero.
struct FixedFileInfo
{
    std::uint32_t values[13];
};

// moduleNameRva locates a length-prefixed UTF-16 path; cvRecord has zero length when no build id
// was found.
struct Module
{
    std::uint64_t baseOfImage;
    std::uint32_t sizeOfImage;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint32_t moduleNameRva;
    FixedFileInfo versionInfo;
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};

// The x86-64 thread context (the layout of the Windows CONTEXT structure).
struct ContextAmd64Data
{
    std::uint64_t pHome[6];
    std::uint32_t contextFlags;
    std::uint32_t mxCsr;
    std::uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
    std::uint32_t eFlags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t fltSave[512]; // the FXSAVE area
    std::uint8_t vectorRegister[26 * 16];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip, lastBranchFromRip, lastExceptionToRip, lastExceptionFromRip;
};

#pragma pack(pop)

// Packing matters here: under natural 8-byte alignment Module would be padded to 112 bytes before
// reserved0 instead of 108.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(MemoryDescriptor) == 16);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(ExceptionStreamData) == 168);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(MiscInfo) == 24);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(ContextAmd64Data) == 1232);

} // namespace MinidumpFormat
