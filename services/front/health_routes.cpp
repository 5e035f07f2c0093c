#include "services/front/health_routes.h"

void RegisterHealthRoutes(httplib::Server& server, const std::atomic<bool>& stopping) {
  server.Get(kHealthPath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok\n", "text/plain");
  });
  // The routes are served only once the engine has started and warmed up, so the one thing
  // left to tell is a stop under way.
  server.Get(kReadyPath, [&stopping](const httplib::Request&, httplib::Response& res) {
    res.status = stopping ? 503 : 200;
    res.set_content(stopping ? "stopping\n" : "ready\n", "text/plain");
  });
}
