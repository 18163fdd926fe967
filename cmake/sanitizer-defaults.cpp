// Linked into every program of a -DHALOSCAPE_SANITIZE=ON build.

#include <dlfcn.h>
#include <unistd.h>

// The sanitizers' settings, also for the processes tests start with an
// environment of their own. Leaks are not reported: Qt, fontconfig and the
// browser engine keep much of what they allocate until the process ends.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0:check_initialization_order=1:strict_init_order=1";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// vfork goes straight to the C library's (the programs link with
// -Wl,--wrap=vfork). AddressSanitizer's own vfork clears the shadow of the
// stack from the thread's stack bottom up to the caller's stack pointer;
// called from a crash handler on its alternate stack that is a range of
// terabytes, and the process dies there instead of starting the crash
// report program.
extern "C" {
void *haloscapeLibcVfork = nullptr;
pid_t __wrap_vfork();
}

__attribute__((constructor)) static void findLibcVfork()
{
    if (void *libc = dlopen("libc.so.6", RTLD_NOLOAD | RTLD_LAZY))
        haloscapeLibcVfork = dlsym(libc, "vfork");
    if (!haloscapeLibcVfork)
        haloscapeLibcVfork = dlsym(RTLD_DEFAULT, "vfork");
}

// A jump, not a call: vfork returns twice on one stack, so no frame of ours
// may lie between it and its caller.
asm(".text\n"
    ".globl __wrap_vfork\n"
    ".type __wrap_vfork, @function\n"
    "__wrap_vfork:\n"
    "\tjmp *haloscapeLibcVfork(%rip)\n"
    ".size __wrap_vfork, .-__wrap_vfork\n");
