/*
 * Hand-written JSON helpers for the control and upload endpoints. Reader is a cursor over a
 * borrowed string that skips whitespace before each token. parseFlatObject and arrayObjectStrings
 * drive it: the first accepts only string or bare values, and the second walks an array of
 * objects, using skipValue for whatever it does not need. quote writes strings back out, relying
 * on utf8SequenceLength to pass valid multi-byte sequences through and to replace bad bytes.
 * base64 is a separate encoder.
 */
#include "json.h"

#include <cstdio>

namespace json {
namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 if it is malformed.
size_t utf8SequenceLength(const std::string &text, size_t i)
{
    // Bytes are widened as unsigned so the masks below see 0x80..0xFF rather than negative chars.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned int minimum = 0;
    unsigned int code = 0;
    if (lead < 0x80)
        return 1;
    // The lead byte fixes the length and the smallest code point that length may carry: C3 A9
    // decodes to 0xE9 with length 2, while a lone continuation byte or F8..FF is malformed.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, so nothing is read past the end.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum), values past U+10FFFF
    // and the surrogate range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Encodes one code point as 1 to 4 bytes, the inverse of the decoding above: 0xE9 is written as C3
// A9.
void appendUtf8(std::string &out, unsigned int code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Holds only a reference to the text plus a position, so the text must outlive the Reader. m_pos
// only moves forward and is not restored after a failed read, so callers give up on the whole
// text.
class Reader
{
public:
    explicit Reader(const std::string &text)
        : m_text(text)
    {
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    bool consume(char c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos == m_text.size();
    }
    char peek()
    {
        skipSpace();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }

    // Unescapes a quoted string and returns null on a bad escape or a missing closing quote. Other
    // bytes are copied as they are, so UTF-8 passes through unchanged.
    std::optional<std::string> string()
    {
        if (!consume('"'))
            return std::nullopt;
        std::string out;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return std::nullopt;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto code = hex4();
                if (!code)
                    return std::nullopt;
                if (*code >= 0xD800 && *code <= 0xDBFF && m_text.compare(m_pos, 2, "\\u") == 0) {
                    m_pos += 2;
                    auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return std::nullopt;
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendUtf8(out, *code);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // A number, true, false or null, kept as written.
    std::optional<std::string> bareWord()
    {
        skipSpace();
        const size_t start = m_pos;
        // Takes any run of letters, digits, '-', '+' and '.' without checking its form, so the
        // caller gets the number or word exactly as written.
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'))
                break;
            ++m_pos;
        }
        if (m_pos == start)
            return std::nullopt;
        return m_text.substr(start, m_pos - start);
    }

    // Passes over one value of any kind; false when it is not JSON or is
    // nested deeper than depth.
    bool skipValue(int depth)
    {
        // depth counts the levels still allowed; each nested object or array costs one, so deep
        // nesting fails instead of recursing without limit.
        if (depth <= 0)
            return false;
        const char c = peek();
        if (c == '"')
            return string().has_value();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            consume(c);
            // An empty {} or [] is accepted at once; otherwise members are read until one is not
            // followed by a comma, and then the closing bracket must come.
            if (consume(close))
                return true;
            do {
                if (c == '{' && (!string() || !consume(':')))
                    return false;
                if (!skipValue(depth - 1))
                    return false;
            } while (consume(','));
            return consume(close);
        }
        return bareWord().has_value();
    }

private:
    // Reads exactly four hex digits of either case, failing without reading when fewer than four
    // characters remain.
    std::optional<unsigned int> hex4()
    {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        unsigned int value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_pos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                return std::nullopt;
        }
        return value;
    }

    const std::string &m_text;
    size_t m_pos = 0;
};

} // namespace

bool isValidUtf8(const std::string &text)
{
    // Walks one sequence at a time, and any malformed one makes the whole text invalid; an empty
    // string is valid.
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string quote(const std::string &text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8SequenceLength(text, i);
        // Each bad byte is replaced on its own and the scan goes on at the next byte, so the
        // output stays valid UTF-8.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::optional<FlatObject> parseFlatObject(const std::string &text)
{
    Reader reader(text);
    FlatObject object;
    // The text must be exactly one object with nothing after it but whitespace.
    if (!reader.consume('{'))
        return std::nullopt;
    if (reader.consume('}'))
        return reader.atEnd() ? std::optional<FlatObject>(object) : std::nullopt;
    do {
        auto key = reader.string();
        if (!key || !reader.consume(':'))
            return std::nullopt;
        // A value that is neither a string nor a bare word, such as a nested { or [, leaves
        // bareWord with nothing, and the parse fails; a repeated key keeps its last value.
        auto value = reader.peek() == '"' ? reader.string() : reader.bareWord();
        if (!value)
            return std::nullopt;
        object[*key] = *value;
    } while (reader.consume(','));
    if (!reader.consume('}') || !reader.atEnd())
        return std::nullopt;
    return object;
}

std::optional<std::vector<std::string>> arrayObjectStrings(const std::string &text, const std::string &key)
{
    // Nesting inside each object may go 64 levels deep through skipValue; only the outer array and
    // its objects are walked by hand.
    constexpr int MaxDepth = 64;
    Reader reader(text);
    std::vector<std::string> values;
    if (!reader.consume('['))
        return std::nullopt;
    if (reader.consume(']'))
        return reader.atEnd() ? std::optional<std::vector<std::string>>(values) : std::nullopt;
    do {
        if (!reader.consume('{'))
            return std::nullopt;
        std::string found;
        if (!reader.consume('}')) {
            do {
                auto name = reader.string();
                if (!name || !reader.consume(':'))
                    return std::nullopt;
                // Only a string value under the key is taken; a number or null there is skipped
                // and leaves the entry "". If the key repeats, the last string wins.
                if (*name == key && reader.peek() == '"') {
                    auto value = reader.string();
                    if (!value)
                        return std::nullopt;
                    found = *value;
                } else if (!reader.skipValue(MaxDepth)) {
                    return std::nullopt;
                }
            } while (reader.consume(','));
            if (!reader.consume('}'))
                return std::nullopt;
        }
        // Each object adds one entry, even {} or one without the key, so the positions in the
        // result match those in the array.
        values.push_back(found);
    } while (reader.consume(','));
    if (!reader.consume(']') || !reader.atEnd())
        return std::nullopt;
    return values;
}

std::string base64(const std::string &data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every 3 input bytes become 4 characters, rounded up, so 4 bytes reserve 8.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned int v = (static_cast<unsigned char>(data[i]) << 16) |
                               (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two leftover bytes are padded: "Ma" (0x4D 0x61) gives "TWE=", and a single byte gives
    // two characters then "==".
    if (i < data.size()) {
        unsigned int v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace json
