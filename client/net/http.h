#pragma once
// Plain HTTP transfers of the client over libcurl's easy interface; every operation has its own
// handle, so they may run on several threads at once.
#include <curl/curl.h>

#include <cstddef>
#include <string>

// Once per process, before the first transfer and after the last.
void HttpGlobalInit();
void HttpGlobalCleanup();

struct HttpTextResult {
  CURLcode code = CURLE_OK;
  std::wstring text;
};

// GET with 3-second time-outs; the body as wide text whatever the HTTP status.
HttpTextResult HttpGetText(const std::wstring& url);
// Downloads url into path (replaced), following redirects; true when the transfer completed.
bool HttpDownloadFile(const std::wstring& url, const std::wstring& path);

// Verifies servers against the system's certificates and the configured CA file.
void ApplyTrustSettings(CURL* handle);

// Response collector: the bytes so far, always followed by a NUL.
struct GrowingBuffer {
  char* data = nullptr;
  std::size_t size = 0;
  GrowingBuffer();
  ~GrowingBuffer();
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;
};

// libcurl write callbacks: append to a GrowingBuffer, or drop everything.
std::size_t CollectToGrowingBuffer(void* block, std::size_t size, std::size_t count, void* buffer);
std::size_t DiscardBody(void* block, std::size_t size, std::size_t count, void* unused);
