#include "body.h"

#include "service.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Big pieces keep the server well ahead of any client on loopback.
constexpr size_t ChunkSize = 256 * 1024;

enum class RangeKind { None, Satisfiable, Unsatisfiable };

struct ByteRange
{
    RangeKind kind = RangeKind::None;
    uint64_t first = 0;
    uint64_t last = 0;
};

bool parseNumber(const std::string &text, uint64_t &out)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoull(text);
    return true;
}

// One range of "bytes=a-b", "bytes=a-" or "bytes=-n". Several ranges or a
// header that cannot be read are ignored, as HTTP allows.
ByteRange parseRange(const std::string &header, uint64_t size)
{
    ByteRange range;
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0)
        return range;
    const std::string spec = header.substr(prefix.size());
    if (spec.find(',') != std::string::npos)
        return range;
    const auto dash = spec.find('-');
    if (dash == std::string::npos)
        return range;
    const std::string from = spec.substr(0, dash);
    const std::string to = spec.substr(dash + 1);
    uint64_t a = 0;
    uint64_t b = 0;
    if (from.empty()) {
        if (!parseNumber(to, b))
            return range;
        range.kind = b == 0 || size == 0 ? RangeKind::Unsatisfiable : RangeKind::Satisfiable;
        range.first = b >= size ? 0 : size - b;
        range.last = size == 0 ? 0 : size - 1;
        return range;
    }
    if (!parseNumber(from, a))
        return range;
    if (to.empty())
        b = UINT64_MAX;
    else if (!parseNumber(to, b) || b < a)
        return range;
    if (a >= size) {
        range.kind = RangeKind::Unsatisfiable;
        return range;
    }
    range.kind = RangeKind::Satisfiable;
    range.first = a;
    range.last = std::min(b, size - 1);
    return range;
}

// Per response: where the body starts in the source and how far the faults
// have gone.
struct Transfer
{
    BodySource source;
    uint64_t start = 0;
    Faults faults;
    bool stalled = false;
    int socket = -2; // looked up on the first wait
    std::chrono::steady_clock::time_point began;
    std::vector<char> buffer;
};

} // namespace

BodySource BodySource::fromString(std::string text)
{
    auto data = std::make_shared<std::string>(std::move(text));
    BodySource source;
    source.size = data->size();
    source.read = [data](uint64_t offset, char *buffer, size_t length) {
        std::memcpy(buffer, data->data() + offset, length);
        return true;
    };
    source.keepAlive = data;
    return source;
}

void sendBody(Service &service, const httplib::Request &req, httplib::Response &res, BodySource source,
              const std::string &contentType, const Faults &faults)
{
    // The server would apply the Range header on its own, without checking it
    // against the size; ranges are handled here instead. The request object
    // is the server's own non-const instance, so clearing it is sound.
    const_cast<httplib::Request &>(req).ranges.clear();

    res.set_header("Accept-Ranges", "bytes");
    const uint64_t size = source.size;
    ByteRange range;
    if (!faults.ignoreRange && req.has_header("Range"))
        range = parseRange(req.get_header_value("Range"), size);

    if (range.kind == RangeKind::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("range not satisfiable\n", "text/plain");
        return;
    }
    uint64_t first = 0;
    uint64_t length = size;
    res.status = 200;
    if (range.kind == RangeKind::Satisfiable) {
        res.status = 206;
        first = range.first;
        length = range.last - range.first + 1;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + '-' + std::to_string(range.last) +
                                            '/' + std::to_string(size));
    }
    if (length == 0) {
        res.set_content(std::string(), contentType);
        return;
    }

    // A body cut short ends its connection; saying so up front keeps a
    // client from sending its next request down a connection about to close
    // (Qt then sends it again, and the request log shows it twice).
    if (faults.truncate >= 0)
        res.set_header("Connection", "close");

    auto transfer = std::make_shared<Transfer>();
    transfer->source = std::move(source);
    transfer->start = first;
    transfer->faults = faults;
    res.set_content_provider(
        length, contentType, [&service, &req, transfer](size_t offset, size_t left, httplib::DataSink &sink) {
            Transfer &t = *transfer;
            const Faults &f = t.faults;
            const auto wait = [&](int64_t ms) {
                if (t.socket == -2)
                    t.socket = Service::connectionSocket(req);
                return service.wait(t.socket, ms);
            };
            if (t.buffer.empty()) {
                t.buffer.resize(ChunkSize);
                t.began = std::chrono::steady_clock::now();
            }
            size_t piece = std::min(left, ChunkSize);
            if (f.truncate >= 0) {
                if (offset >= static_cast<uint64_t>(f.truncate))
                    return false; // the announced length is never reached
                piece = std::min<uint64_t>(piece, f.truncate - offset);
            }
            if (f.stallAfter >= 0 && !t.stalled) {
                if (offset >= static_cast<uint64_t>(f.stallAfter)) {
                    t.stalled = true;
                    if (!wait(f.stallMs))
                        return false;
                    t.began = std::chrono::steady_clock::now() -
                              std::chrono::milliseconds(f.rateKiBps > 0 ? offset * 1000 / (f.rateKiBps * 1024) : 0);
                } else {
                    piece = std::min<uint64_t>(piece, f.stallAfter - offset);
                }
            }
            if (f.rateKiBps > 0) {
                const uint64_t bytesPerSecond = f.rateKiBps * 1024;
                // Small pieces keep the pace even over a short transfer.
                piece = std::min<uint64_t>(piece, std::max<uint64_t>(1, bytesPerSecond / 20));
                const auto due = t.began + std::chrono::microseconds(offset * 1000000 / bytesPerSecond);
                const auto now = std::chrono::steady_clock::now();
                if (due > now && !wait(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()))
                    return false;
            }
            if (service.stopping() || !t.source.read(t.start + offset, t.buffer.data(), piece))
                return false;
            return sink.write(t.buffer.data(), piece);
        });
}
