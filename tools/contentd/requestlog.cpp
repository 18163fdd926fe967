#include "requestlog.h"

#include "json.h"

#include <map>

namespace {

// Large uploads are logged by size; their first bytes are enough to check.
constexpr size_t MaxLoggedBody = 64 * 1024;

// The server files the connection's addresses among the headers; they were
// not sent by the client.
bool isConnectionInfo(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

template <typename Multimap> std::string objectOf(const Multimap &values)
{
    // Repeated names are joined the way HTTP folds repeated headers.
    std::map<std::string, std::string> joined;
    for (const auto &[name, value] : values) {
        if (isConnectionInfo(name))
            continue;
        auto it = joined.find(name);
        if (it == joined.end())
            joined.emplace(name, value);
        else
            it->second += ", " + value;
    }
    std::string out = "{";
    for (const auto &[name, value] : joined) {
        if (out.size() > 1)
            out += ',';
        out += json::quote(name) + ':' + json::quote(value);
    }
    return out + '}';
}

} // namespace

void RequestLog::record(const httplib::Request &req)
{
    std::string entry = "{\"method\":" + json::quote(req.method) + ",\"path\":" + json::quote(req.path) +
                        ",\"query\":" + objectOf(req.params) + ",\"headers\":" + objectOf(req.headers) +
                        ",\"bodySize\":" + std::to_string(req.body.size());
    const std::string body = req.body.substr(0, MaxLoggedBody);
    if (json::isValidUtf8(body))
        entry += ",\"body\":" + json::quote(body);
    else
        entry += ",\"bodyBase64\":\"" + json::base64(body) + '"';
    entry += '}';
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(std::move(entry));
}

std::string RequestLog::toJson() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out = "[";
    for (const auto &entry : m_entries) {
        if (out.size() > 1)
            out += ",\n";
        out += entry;
    }
    return out + "]\n";
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}
