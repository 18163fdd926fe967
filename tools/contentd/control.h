#pragma once

class Service;

// /_control/faults (POST a JSON object to set a path's faults, DELETE to
// clear them all) and /_control/requests (GET the request log, DELETE to
// clear it). These requests are neither logged nor subject to faults.
void registerControlRoutes(Service &service);
