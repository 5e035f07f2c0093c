#pragma once
// The cloud general-text recognition service.
#include <httplib.h>

#include <cstddef>

#include "services/server_context.h"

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
inline constexpr char kErrorTooLarge[] = "AIS.0104";
inline constexpr char kErrorFetch[] = "AIS.0105";
inline constexpr char kErrorBusy[] = "AIS.0106";       // the recognition itself failed
inline constexpr char kErrorQueueFull[] = "AIS.0107";  // refused at once, with Retry-After

void RegisterOcrRoutes(httplib::Server& server, ServerContext& context);
