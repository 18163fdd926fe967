// haloscape-contentd: the local content service that tests, benchmarks and
// the demo talk to. Serves a folder over HTTP on the loopback interface, with
// byte ranges, switchable faults and a log of the requests it received.
//
//   haloscape-contentd --port 0 --root DIR [--bind 127.0.0.1] [--exit-with-parent]
//                      [--report-sign-key KEY] [--oss-key-id ID] [--oss-key-secret SECRET]
//                      [--tls-cert PEM --tls-key PEM] [--records-file FILE]
//
// The first line on stdout is the port it listens on.

#include "api.h"
#include "control.h"
#include "files.h"
#include "logupload.h"
#include "objectstore.h"
#include "service.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

// Every idle keep-alive connection holds a worker, so leave plenty.
constexpr size_t WorkerThreads = 64;

// The program's default signing key for log uploads.
constexpr const char *DefaultReportSignKey = "zentra2019qx7w";
// The object store's access key, the same defaults as the program's settings.
constexpr const char *DefaultOssKeyId = "VCVR1LsJmPvQjRfGtBoRk5Qx";
constexpr const char *DefaultOssKeySecret = "Xb7pLmQ2wErTyU8iOpAsDfGhJk4lZx";

void usage()
{
    std::cerr << "usage: haloscape-contentd --port N --root DIR [--bind 127.0.0.1] [--exit-with-parent]\n"
                 "                          [--report-sign-key KEY] [--oss-key-id ID] [--oss-key-secret SECRET]\n"
                 "                          [--tls-cert PEM --tls-key PEM] [--records-file FILE]\n";
}

bool isLoopback(const std::string &address)
{
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return address == "::1";
}

} // namespace

int main(int argc, char **argv)
{
    int port = -1;
    std::string root;
    std::string bind = "127.0.0.1";
    bool exitWithParent = false;
    std::string reportSignKey = DefaultReportSignKey;
    std::string ossKeyId = DefaultOssKeyId;
    std::string ossKeySecret = DefaultOssKeySecret;
    std::string tlsCert;
    std::string tlsKey;
    std::string recordsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            char *end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                usage();
                return 2;
            }
            port = static_cast<int>(value);
        } else if (arg == "--root" && hasValue) {
            root = argv[++i];
        } else if (arg == "--bind" && hasValue) {
            bind = argv[++i];
        } else if (arg == "--report-sign-key" && hasValue) {
            reportSignKey = argv[++i];
        } else if (arg == "--oss-key-id" && hasValue) {
            ossKeyId = argv[++i];
        } else if (arg == "--oss-key-secret" && hasValue) {
            ossKeySecret = argv[++i];
        } else if (arg == "--records-file" && hasValue) {
            recordsFile = argv[++i];
        } else if (arg == "--tls-cert" && hasValue) {
            tlsCert = argv[++i];
        } else if (arg == "--tls-key" && hasValue) {
            tlsKey = argv[++i];
        } else if (arg == "--exit-with-parent") {
            exitWithParent = true;
        } else {
            usage();
            return 2;
        }
    }
    if (port < 0 || root.empty() || tlsCert.empty() != tlsKey.empty()) {
        usage();
        return 2;
    }
    // Only ever reachable from this machine.
    if (!isLoopback(bind)) {
        std::cerr << "haloscape-contentd: refusing to listen on a non-loopback address " << bind << "\n";
        return 2;
    }
    char canonical[PATH_MAX];
    struct stat info
    {
    };
    if (!realpath(root.c_str(), canonical) || stat(canonical, &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::cerr << "haloscape-contentd: not a folder: " << root << "\n";
        return 2;
    }
    if (exitWithParent)
        prctl(PR_SET_PDEATHSIG, SIGTERM);

    // Signals are taken by one thread with sigwait; every other thread,
    // including the server's workers, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // HTTPS with a certificate and key of the caller's (a test's own).
    std::unique_ptr<httplib::Server> tlsServer;
    if (!tlsCert.empty()) {
        tlsServer = std::make_unique<httplib::SSLServer>(tlsCert.c_str(), tlsKey.c_str());
        if (!tlsServer->is_valid()) {
            std::cerr << "haloscape-contentd: cannot use the certificate " << tlsCert << " and key " << tlsKey << "\n";
            return 2;
        }
    }
    Service service(canonical, std::move(tlsServer));
    auto &server = service.server();
    server.new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100000);
    server.set_keep_alive_timeout(5);

    registerControlRoutes(service);
    registerLogUploadRoutes(service, reportSignKey, recordsFile);
    registerApiRoutes(service);
    ObjectStore objectStore(ossKeyId, ossKeySecret);
    objectStore.registerRoutes(service);
    registerFileRoutes(service);
    registerFallbackRoutes(service);

    const int bound = port == 0 ? server.bind_to_any_port(bind) : (server.bind_to_port(bind, port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "haloscape-contentd: cannot listen on " << bind << ":" << port << "\n";
        return 1;
    }
    std::cout << bound << std::endl;

    std::thread signalWatcher([&service, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        service.stop();
    });
    server.listen_after_bind();
    const bool stoppedBySignal = service.stopping();
    if (!stoppedBySignal) {
        // The listening socket failed on its own; wake the watcher to exit.
        pthread_kill(signalWatcher.native_handle(), SIGTERM);
    }
    signalWatcher.join();
    return stoppedBySignal ? 0 : 1;
}
