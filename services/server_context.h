#pragma once
// What the server's modules share: where it keeps its files, where it listens, whom it accepts.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "services/account/sign_in_limits.h"
#include "services/cloud_account.h"
#include "services/local_ca.h"
#include "services/recognition_engine.h"
#include "services/recognition_queue.h"
#include "services/token_store.h"

struct ServerContext {
  std::filesystem::path dataFolder;
  std::string databaseUrl;  // empty: the data folder's SQLite files
  int port = 0;
  std::string baseAddress;  // https://localhost:PORT
  TlsFiles tls;
  CloudAccount account;
  TokenStore tokens;
  std::unique_ptr<RecognitionEngine> engine;
  std::unique_ptr<RecognitionQueue> queue;  // every recognition enters it first
  std::chrono::seconds recognitionTimeout{15};
  bool allowPrivateUrls = false;
  SignInLimitRule signInLimits;
};
