#include "api.h"

#include "body.h"
#include "json.h"
#include "service.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// "1.10.0.2" as numbers, so that 1.10 comes after 1.9.
std::vector<long> versionNumbers(const std::string &version)
{
    std::vector<long> numbers;
    std::istringstream parts(version);
    std::string part;
    while (std::getline(parts, part, '.'))
        numbers.push_back(std::strtol(part.c_str(), nullptr, 10));
    return numbers;
}

// A staged release is offered to older programs only, as the real service
// does: a program that already runs "package_version" (or a later one) is
// told there is nothing newer, so that an installed update is not offered
// again.
std::string releaseReplyFor(const std::string &staged, const std::string &clientVersion)
{
    const auto release = json::parseFlatObject(staged);
    if (!release || clientVersion.empty())
        return staged;
    const auto offered = release->find("has_update");
    const auto version = release->find("package_version");
    if (offered == release->end() || offered->second != "true" || version == release->end())
        return staged;
    if (versionNumbers(clientVersion) < versionNumbers(version->second))
        return staged;
    return "{\"has_update\":false}";
}

// The reply of a service endpoint is the file of that name under the root,
// read on every request so that a test can change it between two requests.
// A missing file answers 404.
void serveReplyFile(Service &service, const std::string &path, const std::string &fileName,
                    std::string (*adapt)(const std::string &reply, const httplib::Request &req) = nullptr)
{
    service.get(path,
                [&service, fileName, adapt](const httplib::Request &req, httplib::Response &res, const Faults &faults) {
                    std::ifstream file(service.root() + "/api/" + fileName, std::ios::binary);
                    if (!file) {
                        res.status = 404;
                        res.set_content("not found\n", "text/plain");
                        return;
                    }
                    std::ostringstream text;
                    text << file.rdbuf();
                    const std::string reply = adapt ? adapt(text.str(), req) : text.str();
                    sendBody(service, req, res, BodySource::fromString(reply), "application/json", faults);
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
    serveReplyFile(service, "/mock/956/api/getLatestRelease", "getLatestRelease.json",
                   [](const std::string &reply, const httplib::Request &req) {
                       return releaseReplyFor(reply, req.get_param_value("version"));
                   });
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
