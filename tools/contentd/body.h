#pragma once

#include "faults.h"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Service;

// Something that can be sent as a response body: its size and a way to read
// any part of it. Files are read piece by piece, never whole.
struct BodySource
{
    uint64_t size = 0;
    // Reads length bytes at offset into buffer; false on a read error.
    std::function<bool(uint64_t offset, char *buffer, size_t length)> read;
    std::shared_ptr<void> keepAlive; // owns what read uses (an open file...)

    static BodySource fromString(std::string text);
};

// Answers req with source: single byte ranges (206/416), HEAD, and the body
// faults (ignore_range, stall_after, truncate, rate_kbps).
void sendBody(Service &service, const httplib::Request &req, httplib::Response &res, BodySource source,
              const std::string &contentType, const Faults &faults);
