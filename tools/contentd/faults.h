#pragma once

#include "json.h"

#include <httplib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The misbehaviours a request can ask for. They come from the request's query
// (status=503&delay_ms=200...) or from a per-path entry set through the
// control endpoint; the query wins for every switch it names.
struct Faults
{
    // The longest wait a switch can ask for: an hour.
    static constexpr int MaxWaitMs = 3600000;

    int status = 0;           // status=N: answer N with a short text body
    int delayMs = 0;          // delay_ms=N: wait before sending the headers (hang=1: the longest wait)
    int64_t stallAfter = -1;  // stall_after=N: hold the body after N bytes...
    int stallMs = 600000;     // stall_ms=N: ...for this long, then go on
    bool ignoreRange = false; // ignore_range=1: answer 200 with everything
    int64_t truncate = -1;    // truncate=N: announce all, send N bytes, close
    int64_t rateKiBps = 0;    // rate_kbps=N: send at N KiB (1024 bytes) per second
    int redirect = 0;         // redirect=N: 302 to the same URL with N-1
    std::string redirectTo;   // redirect_to=/path: 302 there

    // Applies one switch by its query name. Returns false for an unknown name
    // or a value that is not a valid number.
    bool set(const std::string &name, const std::string &value);
};

class FaultTable
{
public:
    // Stores the faults of one path from a control request body such as
    // {"path":"/a.bin","status":503,"times":2}. Returns an error text, empty
    // on success. Without "times" the entry stays until cleared. "method"
    // ("GET", "HEAD"...) limits the entry to requests of that method.
    std::string set(const json::FlatObject &object);
    void clear();

    // The faults for this request: the path's entry (using up one of its
    // times) overlaid with the query switches.
    Faults take(const httplib::Request &req);

private:
    struct Entry
    {
        Faults faults;
        json::FlatObject given; // switches named by the control request
        int remaining = -1;     // -1: forever
        std::string method;     // only requests of this method; empty: all
    };
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
};
