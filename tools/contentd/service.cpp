/*
 * Wraps an httplib server so that routes added through it record each request in the RequestLog,
 * take the faults chosen for it from the FaultTable, and may be answered by a delay, redirect or
 * fixed status before the route's own handler runs. Delays watch the client's socket, which is
 * found by scanning the process's open descriptors. A delay ends early on stop() or when the
 * client hangs up. Redirect URLs are rebuilt from the request target and Host, so they point back
 * at this service with its own scheme.
 */
#include "service.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    // Other address families give -1, which matches no request port.
    return -1;
}

// The socket of the connection that carries req. The server does not hand it
// to handlers, so it is found by its two port numbers.
} // namespace

int Service::connectionSocket(const httplib::Request &req)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    // Every open descriptor is tried; those that are not connected sockets fail getsockname or
    // getpeername and are skipped, including the one this directory listing holds.
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = std::atoi(entry->d_name);
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
            continue;
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        // Only ports are compared, not addresses; the first descriptor whose local and peer ports
        // both match is returned.
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

namespace {

// Rebuilds the request URL with redirect=N replaced, keeping the rest of the
// query as the client sent it.
std::string nextRedirectTarget(const httplib::Request &req, int remaining)
{
    const auto question = req.target.find('?');
    std::string path = req.target.substr(0, question);
    std::string query;
    if (question != std::string::npos) {
        const std::string raw = req.target.substr(question + 1);
        size_t start = 0;
        // The <= lets an empty last part after a trailing & be visited and dropped. For example
        // "/a?x=1&redirect=3&&y=2" with remaining 2 becomes "/a?x=1&y=2&redirect=2".
        while (start <= raw.size()) {
            size_t end = raw.find('&', start);
            if (end == std::string::npos)
                end = raw.size();
            const std::string part = raw.substr(start, end - start);
            if (!part.empty() && part.rfind("redirect=", 0) != 0)
                query += (query.empty() ? "" : "&") + part;
            start = end + 1;
        }
    }
    // redirect=N always comes last, even when the query had none before.
    query += (query.empty() ? "" : "&") + std::string("redirect=") + std::to_string(remaining);
    return path + '?' + query;
}

std::string absoluteUrl(const httplib::Request &req, const std::string &scheme, const std::string &target)
{
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0)
        return target;
    std::string host = req.get_header_value("Host");
    if (host.empty())
        host = req.local_addr + ':' + std::to_string(req.local_port);
    return scheme + "://" + host + (target.empty() || target[0] != '/' ? "/" : "") + target;
}

} // namespace

Service::Service(std::string root, std::unique_ptr<httplib::Server> server)
    : m_server(server ? std::move(server) : std::make_unique<httplib::Server>())
    , m_scheme(dynamic_cast<httplib::SSLServer *>(m_server.get()) ? "https" : "http")
    , m_root(std::move(root))
{
}

void Service::get(const std::string &pattern, Handler handler)
{
    m_server->Get(pattern, wrap(std::move(handler)));
}

void Service::post(const std::string &pattern, Handler handler)
{
    m_server->Post(pattern, wrap(std::move(handler)));
}

void Service::put(const std::string &pattern, Handler handler)
{
    m_server->Put(pattern, wrap(std::move(handler)));
}

void Service::del(const std::string &pattern, Handler handler)
{
    m_server->Delete(pattern, wrap(std::move(handler)));
}

void Service::stop()
{
    // Set before the server stops, so any wait() loop sees it within one 50 ms slice.
    m_stopping = true;
    m_server->stop();
}

httplib::Server::Handler Service::wrap(Handler handler)
{
    return [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        // Logging comes first, so requests answered by a fault still appear in the log.
        m_log.record(req);
        const Faults faults = m_faults.take(req);
        if (!applyHeaderFaults(req, res, faults))
            handler(req, res, faults);
    };
}

bool Service::applyHeaderFaults(const httplib::Request &req, httplib::Response &res, const Faults &faults)
{
    // A failed wait answers 503 with Connection: close, and the route's handler never runs.
    if (faults.delayMs > 0 && !wait(connectionSocket(req), faults.delayMs)) {
        // The client is gone or the service stops: nothing will be read.
        res.status = 503;
        res.set_header("Connection", "close");
        return true;
    }
    const std::string redirectTarget =
        faults.redirect > 0 ? nextRedirectTarget(req, faults.redirect - 1) : faults.redirectTo;
    if (!redirectTarget.empty()) {
        res.set_redirect(absoluteUrl(req, m_scheme, redirectTarget), 302);
        res.set_content("redirect\n", "text/plain");
        // Qt following a redirect on a kept-alive connection may send the
        // next request twice; a fresh connection per hop keeps logs exact.
        res.set_header("Connection", "close");
        return true;
    }
    // The fixed status applies only when no delay failed and no redirect was sent.
    if (faults.status > 0) {
        res.status = faults.status;
        res.set_content("fault: status " + std::to_string(faults.status) + "\n", "text/plain");
        return true;
    }
    return false;
}

bool Service::wait(int fd, int64_t ms) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return true;
        // Sleeping or polling in slices of at most 50 ms keeps the stop flag checked; 120 ms runs
        // as 50, 50 and 20.
        const int slice = static_cast<int>(std::min<int64_t>(left, 50));
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
            continue;
        }
        pollfd watch{fd, POLLRDHUP, 0};
        // Only a hang-up or error ends the wait early; data arriving from the client does not,
        // since POLLIN is not requested.
        if (poll(&watch, 1, slice) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return false;
    }
    // Reached only when stopping, which counts as a failed wait.
    return false;
}
