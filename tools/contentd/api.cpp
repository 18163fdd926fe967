#include "api.h"

#include "body.h"
#include "service.h"

#include <fstream>
#include <sstream>

namespace {

// The reply of a service endpoint is the file of that name under the root,
// read on every request so that a test can change it between two requests.
// A missing file answers 404.
void serveReplyFile(Service &service, const std::string &path, const std::string &fileName)
{
    service.get(path, [&service, fileName](const httplib::Request &req, httplib::Response &res, const Faults &faults) {
        std::ifstream file(service.root() + "/api/" + fileName, std::ios::binary);
        if (!file) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        std::ostringstream text;
        text << file.rdbuf();
        sendBody(service, req, res, BodySource::fromString(text.str()), "application/json", faults);
    });
}

} // namespace

void registerApiRoutes(Service &service)
{
    // POST /echo answers with the request body, in the request's type.
    service.post("/echo", [&service](const httplib::Request &req, httplib::Response &res, const Faults &faults) {
        std::string type = req.get_header_value("Content-Type");
        sendBody(service, req, res, BodySource::fromString(req.body), type.empty() ? "application/octet-stream" : type,
                 faults);
    });

    // The content service's two requests: the latest release and the
    // wallpaper catalogue.
    serveReplyFile(service, "/mock/956/api/getLatestRelease", "getLatestRelease.json");
    serveReplyFile(service, "/cls/backyard/api/getResource", "getResource.json");
}

void registerFallbackRoutes(Service &service)
{
    const auto notFound = [](const httplib::Request &, httplib::Response &res, const Faults &) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
    };
    service.post(".*", notFound);
    service.put(".*", notFound);
    service.del(".*", notFound);
}
