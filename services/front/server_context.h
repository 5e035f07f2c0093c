#pragma once
// What the server's services share: where it keeps its files and where it is reached.
#include <filesystem>
#include <string>

#include "services/front/local_ca.h"

struct ServerContext {
  std::filesystem::path dataFolder;
  std::string databaseUrl;  // empty: the data folder's SQLite files
  int port = 0;
  std::string baseAddress;  // https://localhost:PORT
  TlsFiles tls;
};
