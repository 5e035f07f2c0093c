#pragma once
// The product's web site: the sign-in pages the client shows in its web windows (phone sign-in
// and registration, simulated QQ and WeChat sign-in, binding a number, the blank page) and the
// site's own pages (home, about, change log), all built into the program.
#include <httplib.h>

#include <filesystem>
#include <memory>

#include "services/front/server_context.h"

class WebSite {
 public:
  static std::unique_ptr<WebSite> Open(const ServerContext& context);
  // The handlers use this object: it must outlive the server.
  void Register(httplib::Server& server);

 private:
  explicit WebSite(const ServerContext& context);
  void UpdateLog(const httplib::Request& req, httplib::Response& res) const;

  std::filesystem::path m_dataFolder;
};
