#pragma once

// Reads the minidumps our Linux handler writes (and the parts of any
// minidump the crash report needs): the exception, the crashing thread's
// registers and stack memory, the modules and the memory map text.

#include "crash/minidumpformat.h"

#include <cstdint>
#include <string>
#include <vector>

class MinidumpReader final
{
public:
    struct ModuleInfo
    {
        std::uint64_t base = 0;
        std::uint64_t size = 0;
        std::string path; // UTF-8
        std::vector<std::uint8_t> buildId;
    };

    // False when the bytes are not a minidump or a structure lies outside them.
    bool load(std::vector<std::uint8_t> bytes);
    bool loadFile(const std::string &path);
    const std::string &error() const { return m_error; }

    // Linux dumps: the signal number and si_code.
    std::uint32_t exceptionCode() const { return m_exception.exceptionRecord.exceptionCode; }
    std::uint32_t exceptionFlags() const { return m_exception.exceptionRecord.exceptionFlags; }
    std::uint64_t exceptionAddress() const { return m_exception.exceptionRecord.exceptionAddress; }
    std::uint32_t threadId() const { return m_exception.threadId; }
    std::uint32_t processId() const { return m_processId; }
    bool hasContext() const { return m_hasContext; }
    const MinidumpFormat::ContextAmd64Data &context() const { return m_context; }
    std::uint16_t architecture() const { return m_architecture; }
    std::uint32_t platform() const { return m_platform; }

    std::uint64_t stackStart() const { return m_stackStart; }
    const std::vector<std::uint8_t> &stack() const { return m_stack; }
    // Reads len bytes at address from the captured stack.
    bool readStack(std::uint64_t address, void *out, std::size_t len) const;

    const std::vector<ModuleInfo> &modules() const { return m_modules; }
    const std::string &linuxMaps() const { return m_maps; }

private:
    bool fail(const char *why);
    bool range(std::uint32_t rva, std::uint64_t size) const;
    bool readString(std::uint32_t rva, std::string *out) const;

    std::vector<std::uint8_t> m_bytes;
    std::string m_error;
    MinidumpFormat::ExceptionStreamData m_exception{};
    MinidumpFormat::ContextAmd64Data m_context{};
    bool m_hasContext = false;
    std::uint32_t m_processId = 0;
    std::uint16_t m_architecture = 0;
    std::uint32_t m_platform = 0;
    std::uint64_t m_stackStart = 0;
    std::vector<std::uint8_t> m_stack;
    std::vector<ModuleInfo> m_modules;
    std::string m_maps;
};
