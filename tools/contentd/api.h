#pragma once

class Service;

// The service's API endpoints. Add each with service.get/post/put/del so it
// is logged and obeys the fault switches; answer bodies with sendBody() to
// get ranges and body faults for free. Added before the file route.
void registerApiRoutes(Service &service);

// Routes for methods nothing else took: 404, but logged (a test can still
// see what a client posted to a wrong path). Added last.
void registerFallbackRoutes(Service &service);
