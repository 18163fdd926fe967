#include "api.h"

#include "body.h"
#include "service.h"

void registerApiRoutes(Service &service)
{
    // POST /echo answers with the request body, in the request's type.
    service.post("/echo", [&service](const httplib::Request &req, httplib::Response &res, const Faults &faults) {
        std::string type = req.get_header_value("Content-Type");
        sendBody(service, req, res, BodySource::fromString(req.body), type.empty() ? "application/octet-stream" : type,
                 faults);
    });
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
