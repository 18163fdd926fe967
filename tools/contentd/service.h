#pragma once

#include "faults.h"
#include "requestlog.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The shared state of the content service and the way routes are added.
// Routes added through get()/post()/put()/del() are logged and subject to
// the fault switches; the control endpoints are added on the raw server.
class Service
{
public:
    // server: an httplib::SSLServer for HTTPS; plain HTTP when null.
    explicit Service(std::string root, std::unique_ptr<httplib::Server> server = nullptr);

    // A route handler; the faults that shape the body are already resolved.
    using Handler = std::function<void(const httplib::Request &, httplib::Response &, const Faults &)>;

    // Routes are matched in the order they are added and the file route
    // catches every GET, so API routes must be added before it.
    void get(const std::string &pattern, Handler handler);
    void post(const std::string &pattern, Handler handler);
    void put(const std::string &pattern, Handler handler);
    void del(const std::string &pattern, Handler handler);

    // The socket of the connection that carries req (-1 if not found); the
    // server does not hand it to handlers, so it is found by its ports.
    static int connectionSocket(const httplib::Request &req);
    // Waits up to ms milliseconds; returns false early when the service stops
    // or the client on socket fd (if not -1) has closed its connection.
    bool wait(int fd, int64_t ms) const;
    bool stopping() const { return m_stopping.load(); }
    void stop();

    httplib::Server &server() { return *m_server; }
    // "https" or "http": how the service's own addresses begin.
    const std::string &scheme() const { return m_scheme; }
    const std::string &root() const { return m_root; }
    FaultTable &faults() { return m_faults; }
    RequestLog &requestLog() { return m_log; }

private:
    httplib::Server::Handler wrap(Handler handler);
    // Delay, redirects and fixed status; true when the response is complete.
    bool applyHeaderFaults(const httplib::Request &req, httplib::Response &res, const Faults &faults);

    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    std::string m_root;
    FaultTable m_faults;
    RequestLog m_log;
    std::atomic<bool> m_stopping{false};
};
