#include "threadaltstack.h"

#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

ThreadAltStack::ThreadAltStack()
{
#ifdef Q_OS_UNIX
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A page without access below the stack: a handler that overruns it
    // faults at once instead of writing over someone else's memory.
    void *mapping = mmap(nullptr, Size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    mprotect(mapping, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char *>(mapping) + page;
    stack.ss_size = Size;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, Size + page);
        return;
    }
    m_mapping = mapping;
    m_stack = stack.ss_sp;
#endif
}

ThreadAltStack::~ThreadAltStack()
{
#ifdef Q_OS_UNIX
    if (!m_mapping)
        return;
    // Only while it is still this thread's stack (and not in use).
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack) {
        if (current.ss_flags & SS_ONSTACK)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    munmap(m_mapping, Size + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
#endif
}

void ThreadAltStack::installForThisThread()
{
    // Destroyed when the thread ends.
    thread_local std::unique_ptr<ThreadAltStack> stack;
    if (!stack)
        stack = std::make_unique<ThreadAltStack>();
}

WorkerThread::WorkerThread(QObject *parent)
    : QThread(parent)
{
    // started() is sent on the new thread before run(); connected first, this
    // runs before any slot connected later.
    connect(this, &QThread::started, this, &ThreadAltStack::installForThisThread, Qt::DirectConnection);
}

WorkerThread::~WorkerThread() = default;

void WorkerThread::run()
{
    ThreadAltStack::installForThisThread();
    QThread::run();
}
