// Linked into every program of a -DHALOSCAPE_SANITIZE=ON build: the
// sanitizers' settings, also for the processes tests start with an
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
