// A program that installs the crash handlers the way haloscape does and then
// crashes the way its first argument says. Built without optimisation so the
// crashing functions keep their own frames and lines.
//
//   crashvictim null-write | abort | divide-by-zero | stack-overflow | worker-stack-overflow | exit
//
// worker-stack-overflow runs out of stack on a worker thread the way the
// program starts them (WorkerThread), not on the main thread.

#include "app/startup.h"
#include "crash/crashcapture.h"
#include "crash/threadaltstack.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// Plain names, so that tests can find them in a stack text as they are.
// crash-function-begin crashNullWrite
__attribute__((noinline)) void crashNullWrite()
{
    volatile int *nowhere = nullptr;
    *nowhere = 42;
}
// crash-function-end crashNullWrite

// crash-function-begin crashAbort
__attribute__((noinline)) void crashAbort()
{
    std::abort();
}
// crash-function-end crashAbort

// crash-function-begin crashDivideByZero
__attribute__((noinline)) int crashDivideByZero(int divisor)
{
    volatile int dividend = 7;
    return dividend / divisor;
}
// crash-function-end crashDivideByZero

// crash-function-begin crashRecurse
__attribute__((noinline)) int crashRecurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return crashRecurse(depth + 1) + frame[0];
}
// crash-function-end crashRecurse
}

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(Startup::OrganizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(Startup::ApplicationName));
    if (!CrashCapture::install()) {
        std::fputs("crashvictim: could not install the crash handlers\n", stderr);
        return 3;
    }
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "null-write") == 0)
        crashNullWrite();
    else if (std::strcmp(mode, "abort") == 0)
        crashAbort();
    else if (std::strcmp(mode, "divide-by-zero") == 0)
        return crashDivideByZero(argc - 2);
    else if (std::strcmp(mode, "stack-overflow") == 0)
        return crashRecurse(0);
    else if (std::strcmp(mode, "worker-stack-overflow") == 0) {
        QCoreApplication app(argc, argv);
        WorkerThread thread;
        QObject worker;
        worker.moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, &worker, [] { crashRecurse(0); });
        thread.start();
        return app.exec();
    } else if (std::strcmp(mode, "exit") == 0)
        return 0;
    std::fputs("usage: crashvictim null-write|abort|divide-by-zero|stack-overflow|worker-stack-overflow|exit\n",
               stderr);
    return 2;
}
