/*
 * Turns textual switches into a Faults value and keeps per-path fault entries. Faults::set parses
 * one name/value pair, checking numbers through toInt64 and toInt. FaultTable::set passes every
 * pair of a control object through it and stores the result under the path. FaultTable::take, once
 * per request, copies the matching entry under the mutex, counts down its uses, then lets the
 * request's query parameters override it.
 */
#include "faults.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts only a whole base-10 number: "12" gives 12, while "12x" (text left over), "" and a value
// beyond the long long range (strtoll sets errno) give false, leaving out untouched.
bool toInt64(const std::string &text, int64_t &out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    // Reset first so a stale errno from an earlier call is not taken as an overflow of this one.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

// The range check runs on the 64-bit value before narrowing, so "99999999999" fails instead of
// wrapping into an int.
bool toInt(const std::string &text, int &out, int64_t minimum, int64_t maximum)
{
    int64_t value = 0;
    if (!toInt64(text, value) || value < minimum || value > maximum)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

bool Faults::set(const std::string &name, const std::string &value)
{
    int64_t number = 0;
    if (name == "status")
        return toInt(value, status, 0, 999);
    if (name == "delay_ms")
        return toInt(value, delayMs, 0, MaxWaitMs);
    if (name == "hang") {
        // Takes the request and never answers: as long as the client waits
        // (a server that hangs, a half-open network).
        if (value != "0" && value != "1" && value != "true" && value != "false")
            return false;
        // hang shares delayMs with delay_ms: 1 or true sets the one-hour maximum, 0 or false sets
        // no delay, so whichever of the two is applied last wins.
        delayMs = value == "1" || value == "true" ? MaxWaitMs : 0;
        return true;
    }
    if (name == "stall_ms")
        return toInt(value, stallMs, 0, MaxWaitMs);
    if (name == "redirect")
        return toInt(value, redirect, 0, 100);
    if (name == "redirect_to") {
        redirectTo = value;
        return true;
    }
    if (name == "ignore_range") {
        ignoreRange = value == "1" || value == "true";
        return value == "0" || value == "1" || value == "true" || value == "false";
    }
    // The three 64-bit switches share one parse that takes any non-negative number with no upper
    // bound; the nested conditional picks the member that receives it.
    if (name == "stall_after" || name == "truncate" || name == "rate_kbps") {
        if (!toInt64(value, number) || number < 0)
            return false;
        (name == "stall_after" ? stallAfter : name == "truncate" ? truncate : rateKiBps) = number;
        return true;
    }
    return false;
}

std::string FaultTable::set(const json::FlatObject &object)
{
    Entry entry;
    std::string path;
    for (const auto &[name, value] : object) {
        if (name == "path") {
            path = value;
        } else if (name == "method") {
            entry.method = value;
        } else if (name == "times") {
            // times is limited to 1..1000000; left out, the Entry default of -1 keeps the entry
            // forever.
            if (!toInt(value, entry.remaining, 1, 1000000))
                return "times must be a positive number";
        } else if (!entry.faults.set(name, value)) {
            return "bad fault switch: " + name;
        } else {
            // Only switches that parsed are remembered in given; path, method and times are not
            // switches and never land there.
            entry.given[name] = value;
        }
    }
    // Checked after the loop, so a missing path is reported only when every switch was valid; on
    // any error nothing is stored.
    if (path.empty() || path[0] != '/')
        return "path must start with /";
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second set for the same path replaces the whole entry, its remaining count included.
    m_entries[path] = std::move(entry);
    return {};
}

void FaultTable::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

Faults FaultTable::take(const httplib::Request &req)
{
    Faults faults;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(req.path);
        if (it != m_entries.end() && (it->second.method.empty() || it->second.method == req.method)) {
            faults = it->second.faults;
            // Entries with remaining -1 are never counted down; an entry set with times 2 serves
            // two matching requests and is erased on the second.
            if (it->second.remaining > 0 && --it->second.remaining == 0)
                m_entries.erase(it);
        }
    }
    // Unknown query parameters are ordinary parameters, not switches.
    for (const auto &[name, value] : req.params)
        faults.set(name, value);
    return faults;
}
