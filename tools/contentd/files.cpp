/*
 * Serves files from the root folder on the GET route that catches every path. lookupFile rebuilds
 * the request path segment by segment, resolves symlinks with realpath and checks that the result
 * is still under root. mimeTypeFor picks the Content-Type by suffix. The route opens the file and
 * hands sendBody a BodySource whose read callback preads from a descriptor that the callback and
 * keepAlive share.
 */
#include "files.h"

#include "body.h"
#include "service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Owns one open descriptor and closes it when destroyed; copying is deleted, so sharing goes
// through the shared_ptr below and the descriptor is not closed twice.
struct FileHandle
{
    explicit FileHandle(int fd)
        : fd(fd)
    {}
    ~FileHandle() { ::close(fd); }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int fd;
};

} // namespace

FileLookup lookupFile(const std::string &root, const std::string &requestPath)
{
    FileLookup lookup;
    // A path that is empty, relative or holds a NUL byte is refused before the file system is
    // touched.
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.find('\0') != std::string::npos) {
        lookup.result = FileLookup::Refused;
        return lookup;
    }
    std::string relative;
    size_t start = 1;
    // Rebuilds the path from its segments, dropping empty and "." ones, so "/a/./b//c/" becomes
    // "/a/b/c"; the <= bound lets the segment after the final slash be read too.
    while (start <= requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string::npos)
            end = requestPath.size();
        const std::string segment = requestPath.substr(start, end - start);
        if (segment == "..") {
            lookup.result = FileLookup::Refused;
            return lookup;
        }
        if (!segment.empty() && segment != ".")
            relative += '/' + segment;
        start = end + 1;
    }
    // Only "/" or a path made of nothing but slashes and "." segments arrives here, and it is
    // reported Missing, not Refused.
    if (relative.empty())
        return lookup;

    char resolved[PATH_MAX];
    // A failing realpath (no such file, an unreadable folder) is a plain Missing.
    if (!realpath((root + relative).c_str(), resolved))
        return lookup;
    const std::string real = resolved;
    // Comparing against root plus a slash keeps root "/srv/a" from accepting "/srv/ab/x", and
    // refuses a symlink that resolves outside root.
    if (real.compare(0, root.size() + 1, root + '/') != 0) {
        lookup.result = FileLookup::Refused;
        return lookup;
    }
    struct stat info
    {
    };
    // Folders and other files that are not regular count as Missing, so they answer 404.
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return lookup;
    lookup.result = FileLookup::Found;
    lookup.path = real;
    // The size is fixed here; if the file shrinks later, the read callback below reports failure.
    lookup.size = static_cast<unsigned long long>(info.st_size);
    return lookup;
}

std::string mimeTypeFor(const std::string &fileName)
{
    static const std::pair<const char *, const char *> types[] = {
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"js", "application/javascript"},
        {"json", "application/json"},
        {"txt", "text/plain"},
        {"xml", "application/xml"},
        {"ini", "text/plain"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
        {"mp3", "audio/mpeg"},
        {"ogg", "audio/ogg"},
        {"wav", "audio/wav"},
        {"zip", "application/zip"},
        {"7z", "application/x-7z-compressed"},
        {"gz", "application/gzip"},
        {"tar", "application/x-tar"},
    };
    // Only a dot after the last slash starts a suffix: "dir.d/file" has none, and "x.tar.gz" uses
    // "gz".
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string suffix = fileName.substr(dot + 1);
        // Lower-cased so that "PHOTO.JPG" matches "jpg".
        std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto &[known, type] : types) {
            if (suffix == known)
                return type;
        }
    }
    return "application/octet-stream";
}

void registerFileRoutes(Service &service)
{
    service.get(".*", [&service](const httplib::Request &req, httplib::Response &res, const Faults &faults) {
        const FileLookup lookup = lookupFile(service.root(), req.path);
        if (lookup.result == FileLookup::Refused) {
            res.status = 403;
            res.set_content("forbidden\n", "text/plain");
            return;
        }
        // A Missing lookup and a file that cannot be opened both answer 404.
        const int fd = lookup.result == FileLookup::Found ? ::open(lookup.path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        // keepAlive and the read callback both hold the handle, so the descriptor is closed only
        // after the last of them is destroyed.
        auto file = std::make_shared<FileHandle>(fd);
        BodySource source;
        source.size = lookup.size;
        source.keepAlive = file;
        source.read = [file](uint64_t offset, char *buffer, size_t length) {
            while (length > 0) {
                // pread takes the offset itself, so reads of different ranges share no file
                // position; short reads loop until length is filled.
                const ssize_t got = ::pread(file->fd, buffer, length, static_cast<off_t>(offset));
                if (got <= 0)
                    return false; // a file that shrank while being sent
                buffer += got;
                offset += static_cast<uint64_t>(got);
                length -= static_cast<size_t>(got);
            }
            return true;
        };
#ifdef POSIX_FADV_SEQUENTIAL
        // Only a read-ahead hint to the kernel; its result is not checked.
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        sendBody(service, req, res, std::move(source), mimeTypeFor(lookup.path), faults);
    });
}
