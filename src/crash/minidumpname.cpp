// The dump file name, shared by the Windows filter and the Linux handlers.

#include "crash/minidump.h"

namespace {

// Writes into a fixed buffer but keeps counting past its end. One byte is always held back for the
// terminator, so with size 5 at most 4 characters fit, and a fifth sets the overflow flag.
class NameSink
{
public:
    NameSink(char *out, std::size_t size)
        : m_out(out)
        , m_size(size)
    {
    }

    void put(char c)
    {
        if (m_length + 1 < m_size)
            m_out[m_length] = c;
        else
            m_overflow = true;
        ++m_length;
    }
    void put(const char *text)
    {
        while (*text)
            put(*text++);
    }
    // Digits come out least significant first and are emitted reversed, zero-padded to width but
    // never cut: 7 at width 2 gives 07, while 12345 at width 4 stays 12345. Negative values print
    // as zeros.
    void putNumber(int value, int width)
    {
        if (value < 0)
            value = 0;
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && count < 11);
        while (count < width)
            digits[count++] = '0';
        while (count)
            put(digits[--count]);
    }
    // An overflowed name comes back as an empty string with length 0 rather than truncated; with
    // size 0 nothing is written.
    std::size_t finish()
    {
        if (!m_size)
            return 0;
        if (m_overflow) {
            m_out[0] = '\0';
            return 0;
        }
        m_out[m_length] = '\0';
        return m_length;
    }

private:
    char *m_out;
    std::size_t m_size;
    std::size_t m_length = 0;
    bool m_overflow = false;
};

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

} // namespace

namespace MiniDump {

std::size_t formatDumpName(char *out, std::size_t size, const char *deviceId, int year, int month, int day, int hour,
                           int minute, int second)
{
    NameSink name(out, size);
    name.put("DumpFile-");
    // A null device id counts as empty. Characters other than letters, digits, '.', '_' and '-'
    // become '_', so the id cannot add path separators.
    for (const char *c = deviceId ? deviceId : ""; *c; ++c)
        name.put(isNameChar(*c) ? *c : '_');
    name.put('-');
    name.putNumber(year, 4);
    name.putNumber(month, 2);
    name.putNumber(day, 2);
    name.put('-');
    name.putNumber(hour, 2);
    name.putNumber(minute, 2);
    name.putNumber(second, 2);
    name.put(".dmp");
    return name.finish();
}

} // namespace MiniDump
