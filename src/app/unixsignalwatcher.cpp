/*
 * Turns SIGTERM and SIGINT into a Qt signal: the handler writes the signal number as one byte into
 * one end of a socket pair, and a notifier on the other end lets readSignal emit
 * terminationRequested from the event loop.
 */
#include "unixsignalwatcher.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Stays -1 until socketpair succeeds; the handler writes end 0, the watcher reads end 1.
int s_signalPipe[2] = {-1, -1};

void forwardSignal(int signalNumber)
{
    // Only async-signal-safe work here: one byte down the pipe.
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[0], &byte, 1);
}
} // namespace

void UnixSignalWatcher::installHandlers()
{
    // A second call returns here, so the pair and the handlers are set up once.
    if (s_signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0)
        return;
    ::fcntl(s_signalPipe[0], F_SETFL, O_NONBLOCK);

    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

UnixSignalWatcher::UnixSignalWatcher(QObject *parent)
    : QObject(parent)
{
    installHandlers();
    if (s_signalPipe[1] < 0)
        return;
    m_notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignal);
}

// Signals that come after the watcher is gone get their default action again, which ends the
// process.
UnixSignalWatcher::~UnixSignalWatcher()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

void UnixSignalWatcher::readSignal()
{
    char byte = 0;
    if (::read(s_signalPipe[1], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}
#else
UnixSignalWatcher::UnixSignalWatcher(QObject *parent)
    : QObject(parent)
{
}

UnixSignalWatcher::~UnixSignalWatcher() = default;

void UnixSignalWatcher::installHandlers()
{
}

void UnixSignalWatcher::readSignal()
{
}
#endif
