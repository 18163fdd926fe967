/*
 * Arming sets the guard and disarming clears it; guardWrites first resolves the root through
 * realpath into s_root and only then sets the atomic flag. Each wrapper below hands its target
 * paths to check, then forwards to the next definition of the same symbol that the dynamic loader
 * finds. check does nothing while the flag is clear. Otherwise it makes the path absolute,
 * resolves it with landsInside and compares the result with s_root at a path-component boundary. A
 * path landing outside clears the flag before FuzzSupport::fail is called, so file calls made
 * while failing are not checked again. Open calls are checked only when their flags write or
 * create.
 */
#include "fuzzsupport.h"

#include <QFile>

// The file system calls that change what is on disk, taken over for the
// whole process: while a guard is set, each checks that what it would
// change lies inside the guarded folder (links on the way followed as the
// system would) and ends the run before it happens otherwise. Plain C
// inside: they run on any thread and under any library.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Stored with release only after s_root is filled and read with acquire in check, so a thread that
// sees true also sees the whole root.
std::atomic<bool> s_guarded{false};
// The resolved guarded folder, written only by guardWrites; isInsideRoot compares prefixes against
// it.
char s_root[PATH_MAX];

// Each wrapper keeps the pointer in a function-local static, so the lookup runs once per function.
template <typename Function>
Function real(const char *name)
{
    // RTLD_NEXT searches the objects loaded after this one, which finds the library function these
    // same-named wrappers shadow.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Joins a relative path to the folder it is relative to: the working directory for AT_FDCWD,
// otherwise the path the kernel reports for the descriptor. Example: descriptor 5 open on
// /s/install and path sub/file give /s/install/sub/file.
std::string absolute(int directory, const char *path)
{
    if (path[0] == '/')
        return path;
    char base[PATH_MAX] = {};
    if (directory == AT_FDCWD) {
        // When no base can be found, a made-up /?/ folder is used; realpath cannot resolve it, so
        // for any root other than / the check ends outside and the call is reported.
        if (!::getcwd(base, sizeof base))
            return std::string("/?/") + path;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", directory);
        // readlink does not end the text with a zero; base starts zeroed and one byte is held
        // back, so it always stays terminated.
        if (::readlink(link, base, sizeof base - 1) < 0)
            return std::string("/?/") + path;
    }
    return std::string(base) + "/" + path;
}

// The prefix must end at a component boundary: with root /s/install, both /s/install and
// /s/install/x pass, but /s/installer fails because the next character is e, not a slash.
bool isInsideRoot(const std::string &path)
{
    const std::size_t length = std::strlen(s_root);
    return path.compare(0, length, s_root) == 0 && (path.size() == length || path[length] == '/');
}

// Where a change at path lands: its folder resolved through every link,
// and its last part too when the call follows a link there.
bool landsInside(std::string path, bool followLast, int depth = 0)
{
    // Bounds the walk through chains and loops of links; past 40 steps the path counts as outside.
    if (depth > 40)
        return false;
    // Without this, a path such as dir/ would split into dir and an empty name; a lone / is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Paths reaching here always start with a slash, so one is found. Example: /a/b/c gives parent
    // /a/b and name c; /c gives parent /.
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    char resolved[PATH_MAX];
    // Resolves every link in the folder part. For example, install/data/x, where data links to
    // ../outside, resolves to the sandbox's outside folder.
    if (!::realpath(parent.c_str(), resolved)) {
        // A folder on the way is missing: the call fails there, unless a
        // link on the way leads elsewhere.
        return landsInside(parent, true, depth + 1);
    }
    // Avoids a double slash when the folder resolves to /.
    std::string full = std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/") + name;
    // A last part of . or .. can name a different folder than the parent; for example, install/..
    // is the sandbox itself. It is therefore resolved in full, and a path that cannot be resolved
    // counts as outside.
    if (name == "." || name == "..") {
        if (!::realpath(full.c_str(), resolved))
            return false;
        full = resolved;
    } else if (followLast) {
        struct stat status
        {
        };
        // A missing last part, or one that is not a link, is judged as named.
        if (::lstat(full.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            char target[PATH_MAX] = {};
            const ssize_t size = ::readlink(full.c_str(), target, sizeof target - 1);
            if (size < 0)
                return false;
            // A relative target is taken from the link's own folder.
            const std::string next = target[0] == '/' ? std::string(target) : std::string(resolved) + "/" + target;
            return landsInside(next, true, depth + 1);
        }
    }
    return isInsideRoot(full);
}

void check(int directory, const char *path, bool followLast, const char *call)
{
    // A null path is not checked and goes on to the library function unchanged.
    if (!s_guarded.load(std::memory_order_acquire) || !path)
        return;
    if (landsInside(absolute(directory, path), followLast))
        return;
    // Cleared first, so the failure routine's own writes and calls on other threads are not
    // stopped again.
    s_guarded.store(false);
    char what[PATH_MAX + 128];
    // snprintf cuts a longer message to the buffer rather than overrunning it.
    std::snprintf(what, sizeof what, "%s(%s) would change the file system outside %s", call, path, s_root);
    FuzzSupport::fail(__FILE__, __LINE__, QString::fromLocal8Bit(what));
}

// Read-only opens carry none of these flags, so they pass unchecked.
bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}
} // namespace

namespace FuzzSupport {

void guardWrites(const QString &root)
{
    const QByteArray native = QFile::encodeName(root);
    // A root that does not exist ends the run before any guard is set.
    if (!::realpath(native.constData(), s_root))
        fail(__FILE__, __LINE__, QStringLiteral("no folder to guard: ") + root);
    s_guarded.store(true, std::memory_order_release);
}

void stopGuardingWrites()
{
    s_guarded.store(false, std::memory_order_release);
}

} // namespace FuzzSupport

extern "C" {

int unlink(const char *path)
{
    // Removing a link removes the link, not its target, so the last part is never followed; the
    // same holds for the removal, rename, folder and link wrappers below.
    check(AT_FDCWD, path, false, "unlink");
    static const auto next = real<int (*)(const char *)>("unlink");
    return next(path);
}

int unlinkat(int directory, const char *path, int flags)
{
    check(directory, path, false, "unlinkat");
    static const auto next = real<int (*)(int, const char *, int)>("unlinkat");
    return next(directory, path, flags);
}

int rmdir(const char *path)
{
    check(AT_FDCWD, path, false, "rmdir");
    static const auto next = real<int (*)(const char *)>("rmdir");
    return next(path);
}

int remove(const char *path)
{
    check(AT_FDCWD, path, false, "remove");
    static const auto next = real<int (*)(const char *)>("remove");
    return next(path);
}

int rename(const char *from, const char *to)
{
    // Both ends are checked: the source disappears and the target is replaced.
    check(AT_FDCWD, from, false, "rename");
    check(AT_FDCWD, to, false, "rename");
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    return next(from, to);
}

int renameat(int fromDirectory, const char *from, int toDirectory, const char *to)
{
    check(fromDirectory, from, false, "renameat");
    check(toDirectory, to, false, "renameat");
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    return next(fromDirectory, from, toDirectory, to);
}

int mkdir(const char *path, mode_t mode)
{
    check(AT_FDCWD, path, false, "mkdir");
    static const auto next = real<int (*)(const char *, mode_t)>("mkdir");
    return next(path, mode);
}

int mkdirat(int directory, const char *path, mode_t mode)
{
    check(directory, path, false, "mkdirat");
    static const auto next = real<int (*)(int, const char *, mode_t)>("mkdirat");
    return next(directory, path, mode);
}

int symlink(const char *target, const char *path)
{
    // Only the new link's place is checked; its target is stored text. A later write through the
    // link is checked by the open wrappers, which follow the last part.
    check(AT_FDCWD, path, false, "symlink");
    static const auto next = real<int (*)(const char *, const char *)>("symlink");
    return next(target, path);
}

int symlinkat(const char *target, int directory, const char *path)
{
    check(directory, path, false, "symlinkat");
    static const auto next = real<int (*)(const char *, int, const char *)>("symlinkat");
    return next(target, directory, path);
}

int link(const char *from, const char *to)
{
    // A hard link to a file elsewhere makes it writable from here.
    check(AT_FDCWD, from, false, "link");
    check(AT_FDCWD, to, false, "link");
    static const auto next = real<int (*)(const char *, const char *)>("link");
    return next(from, to);
}

int linkat(int fromDirectory, const char *from, int toDirectory, const char *to, int flags)
{
    // With AT_SYMLINK_FOLLOW, the file a link points to is hard-linked, so that target must lie
    // inside too.
    check(fromDirectory, from, (flags & AT_SYMLINK_FOLLOW) != 0, "linkat");
    check(toDirectory, to, false, "linkat");
    static const auto next = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    return next(fromDirectory, from, toDirectory, to, flags);
}

int open(const char *path, int flags, ...)
{
    // The mode argument is read only with O_CREAT or O_TMPFILE, the only cases in which a caller
    // passes one; otherwise it stays 0 and is passed on unused.
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    // With O_NOFOLLOW the open fails on a link at the last part, so only its folder needs to be
    // inside.
    if (writes(flags))
        check(AT_FDCWD, path, !(flags & O_NOFOLLOW), "open");
    static const auto next = real<int (*)(const char *, int, ...)>("open");
    return next(path, flags, mode);
}

// The same as open, for the large-file variant of the call.
int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (writes(flags))
        check(AT_FDCWD, path, !(flags & O_NOFOLLOW), "open64");
    static const auto next = real<int (*)(const char *, int, ...)>("open64");
    return next(path, flags, mode);
}

// The same as open, but with the path taken relative to the given descriptor's folder.
int openat(int directory, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (writes(flags))
        check(directory, path, !(flags & O_NOFOLLOW), "openat");
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat");
    return next(directory, path, flags, mode);
}

// The same as openat, for the large-file variant of the call.
int openat64(int directory, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (writes(flags))
        check(directory, path, !(flags & O_NOFOLLOW), "openat64");
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat64");
    return next(directory, path, flags, mode);
}

} // extern "C"
