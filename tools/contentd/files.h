#pragma once

#include <string>

class Service;

// Where a request path leads inside the served folder.
struct FileLookup
{
    enum Result { Found, Missing, Refused } result = Missing;
    std::string path; // the real path when Found
    unsigned long long size = 0;
};

// Resolves a decoded request path inside root (a canonical folder path).
// ".." segments, NUL bytes and symlinks that lead out of root are refused.
FileLookup lookupFile(const std::string &root, const std::string &requestPath);

// The Content-Type for a file name, by its suffix.
std::string mimeTypeFor(const std::string &fileName);

// GET/HEAD of any path not taken by an earlier route: the file under root.
void registerFileRoutes(Service &service);
