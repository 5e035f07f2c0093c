#pragma once
// The account service, web site and update service in one in-process plain HTTP server on
// 127.0.0.1, with a fresh data folder, for the length of a test.
#include <httplib.h>
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/account/account_service.h"
#include "services/front/server_context.h"
#include "services/identity/cloud_account.h"
#include "services/site/web_site.h"
#include "services/update/update_service.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

struct HttpReply {
  long status = 0;
  std::string contentType;
  std::string body;
};

class WorldServer {
 public:
  // Most tests want the sample release published; a fresh data folder has none.
  explicit WorldServer(bool publishSampleRelease = true);
  ~WorldServer();
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  // "http://127.0.0.1:PORT"
  const std::string& base() const { return m_context.baseAddress; }
  const std::filesystem::path& data() const { return m_context.dataFolder; }
  const CloudAccount& cloud() const { return m_cloud; }

  // path is sent as written (no normalising of "." or ".." segments).
  HttpReply Get(const std::string& path) const;
  HttpReply PostJson(const std::string& path, const Json::Value& body) const;
  HttpReply Post(const std::string& path, const std::string& body,
                 const std::string& contentType) const;

 private:
  TempFolder m_folder;
  ServerContext m_context;
  CloudAccount m_cloud;
  httplib::Server m_server;
  std::unique_ptr<AccountService> m_accounts;
  std::unique_ptr<UpdateService> m_updates;
  std::unique_ptr<WebSite> m_site;
  std::thread m_thread;
};

// The body as a JSON object (null when it is not one).
Json::Value ParseObject(const std::string& text);
// MD5 of bytes, lower-case hexadecimal.
std::string Md5Hex(const std::string& bytes);
// Every byte as %XX, as a client that encodes everything would send it.
std::string PercentEncodeAll(const std::string& text);
