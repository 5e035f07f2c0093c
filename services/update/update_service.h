#pragma once
// The product's software service: the update check of the client's updater, the product
// information of the companion PDF converter, and the downloads of their installers.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "services/front/server_context.h"

class UpdateService {
 public:
  // Gives a new data folder the sample PDF converter, and publishes the sample release when
  // asked. Throws std::runtime_error.
  static std::unique_ptr<UpdateService> Open(const ServerContext& context, bool publishSampleRelease = false);
  // The handlers use this object: it must outlive the server.
  void Register(httplib::Server& server);

 private:
  explicit UpdateService(const ServerContext& context);

  void UpdateCheck(const httplib::Request& req, httplib::Response& res) const;
  void PdfProductInfo(const httplib::Request& req, httplib::Response& res) const;
  void DownloadRelease(const httplib::Request& req, httplib::Response& res) const;
  void DownloadPdfInstaller(const httplib::Request& req, httplib::Response& res) const;

  std::filesystem::path m_dataFolder;
  std::string m_baseAddress;
};
