/*
 * Registers the test-control endpoints on the underlying server directly. POST /_control/faults
 * sets the fault switches from a flat JSON object and DELETE clears them. GET /_control/requests
 * returns the request log as JSON and DELETE empties it.
 */
#include "control.h"

#include "json.h"
#include "service.h"

void registerControlRoutes(Service &service)
{
    auto &server = service.server();
    server.Post("/_control/faults", [&service](const httplib::Request &req, httplib::Response &res) {
        const auto object = json::parseFlatObject(req.body);
        // An empty string from set() means the switches were accepted; any other text is returned
        // quoted with a 400.
        const std::string error = object ? service.faults().set(*object) : "body must be a flat JSON object";
        res.status = error.empty() ? 200 : 400;
        res.set_content(error.empty() ? "{\"ok\":true}\n" : "{\"error\":" + json::quote(error) + "}\n",
                        "application/json");
    });
    server.Delete("/_control/faults", [&service](const httplib::Request &, httplib::Response &res) {
        service.faults().clear();
        res.set_content("{\"ok\":true}\n", "application/json");
    });
    server.Get("/_control/requests", [&service](const httplib::Request &, httplib::Response &res) {
        res.set_content(service.requestLog().toJson(), "application/json");
    });
    server.Delete("/_control/requests", [&service](const httplib::Request &, httplib::Response &res) {
        service.requestLog().clear();
        res.set_content("{\"ok\":true}\n", "application/json");
    });
}
