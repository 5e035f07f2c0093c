#pragma once
// The cloud general-text recognition service.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "services/identity/token_store.h"
#include "services/recognition/recognition_engine.h"
#include "services/recognition/recognition_queue.h"

inline constexpr char kGeneralTextPath[] = "/v1.0/ocr/general-text";
// The recognition queue's figures and limits, for operators and tests (JSON, no token needed).
inline constexpr char kRecognitionLoadPath[] = "/recognition-load";
// Largest picture accepted: its Base64 text, or its bytes fetched from an address.
inline constexpr std::size_t kMaxPictureBytes = 10 * 1024 * 1024;
// Largest request body: a maximal picture in Base64 with escaped line breaks, and room to spare.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

// Error codes of the recognition service.
inline constexpr char kErrorToken[] = "APIG.0301";
inline constexpr char kErrorBody[] = "AIS.0101";
inline constexpr char kErrorPicture[] = "AIS.0103";
// kErrorTooLarge (AIS.0104) is in status_errors.h: the front answers a body too large with it.
inline constexpr char kErrorFetch[] = "AIS.0105";
inline constexpr char kErrorBusy[] = "AIS.0106";       // the recognition itself failed
inline constexpr char kErrorQueueFull[] = "AIS.0107";  // refused at once, with Retry-After

// What the recognition routes work with.
struct RecognitionService {
  std::unique_ptr<RecognitionEngine> engine;
  std::unique_ptr<RecognitionQueue> queue;  // every recognition enters it first
  std::chrono::seconds timeout{15};
  bool allowPrivateUrls = false;
  std::filesystem::path caCert;  // what url mode checks this machine's own names against
};

// service and tokens must outlive the server.
void RegisterOcrRoutes(httplib::Server& server, RecognitionService& service, const TokenStore& tokens);
