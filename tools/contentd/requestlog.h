#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

// Every request the service answered (control requests aside), so tests can
// check what a client really sent: method, path, query, headers and body.
class RequestLog
{
public:
    void record(const httplib::Request &req);
    // A JSON array of objects {"method","path","query":{},"headers":{},
    // "bodySize", "body" or, for bytes that are not UTF-8, "bodyBase64"}.
    std::string toJson() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries; // each already rendered as JSON
};
