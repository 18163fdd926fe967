#pragma once

#include <QThread>

#include <cstddef>

// An alternate signal stack for the thread that makes the object, for as
// long as it lives: the crash handlers run on it, so that a thread that ran
// out of stack still leaves a dump. Every thread the program starts gets one
// before any work runs on it (WorkerThread below); the main thread gets its
// own when the crash handlers are installed.
// Threads that libraries start for themselves (Qt's network and X11 event
// threads, the browser engine's threads) have none: a stack overflow there
// ends the process without a dump.
class ThreadAltStack final
{
public:
    static constexpr std::size_t Size = 256 * 1024;

    ThreadAltStack();
    ~ThreadAltStack();

    bool isInstalled() const { return m_stack != nullptr; }

    // Gives the calling thread a stack that lives until the thread ends;
    // once per thread, later calls do nothing.
    static void installForThisThread();

private:
    Q_DISABLE_COPY_MOVE(ThreadAltStack)
    void *m_mapping = nullptr; // a guard page, then the stack
    void *m_stack = nullptr;
};

// A QThread whose thread has an alternate signal stack of its own from its
// very start: before started() reaches the slots connected to it (where
// worker objects moved to the thread usually begin their work) and before
// run(), which a subclass may replace.
class WorkerThread : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkerThread)
public:
    explicit WorkerThread(QObject *parent = nullptr);
    ~WorkerThread() override;

protected:
    void run() override;
};
