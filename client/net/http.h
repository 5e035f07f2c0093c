#pragma once
// Plain HTTP transfers of the client over libcurl's easy interface; every operation has its own
// handle, so they may run on several threads at once.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CancelFlag;

// Once per process, before the first transfer and after the last.
void HttpGlobalInit();
void HttpGlobalCleanup();

struct HttpTextResult {
  CURLcode code = CURLE_OK;
  std::wstring text;
};

// GET with 3-second time-outs; the body as wide text whatever the HTTP status.
HttpTextResult HttpGetText(const std::wstring& url);
// HttpGetText of an address formed from the settings: when it cannot connect, the settings are
// read again and the address formed anew gets the request once more if it differs.
HttpTextResult HttpGetServiceText(const std::function<std::wstring()>& formUrl);
// The host did not take the connection (refused, unreachable, unknown): the service may have
// moved to where the settings file now points.
bool CouldNotConnect(CURLcode code);
// A download's outcome: the transfer's result and the HTTP status (0 when no answer came).
struct HttpDownloadResult {
  CURLcode code = CURLE_OK;
  long status = 0;
};
// Bytes received so far and the whole size (0 while not known); on the downloading thread.
using DownloadProgress = std::function<void(std::int64_t received, std::int64_t total)>;
// The one download to a file of the programs: url into a new file at path (an earlier file is
// removed first; owner only), following redirects and storing whatever the server answers; a
// host that does not connect or a transfer that stalls ends it with a time-out.
HttpDownloadResult HttpDownload(const std::wstring& url, const std::wstring& path,
                                const DownloadProgress& progress = {});
// HttpDownload; true when the transfer completed.
bool HttpDownloadFile(const std::wstring& url, const std::wstring& path);

// Seconds to connect, and seconds a transfer may stay below one byte a second, before it ends.
inline constexpr long kConnectTimeoutSeconds = 10;
inline constexpr long kStallTimeoutSeconds = 10;
// Every transfer of the client gives up on a host that does not connect or stops sending.
void ApplyTransferTimeouts(CURL* handle);

// The transfer ends with CURLE_ABORTED_BY_CALLBACK soon after cancel is called off; nothing
// when cancel is null.
void AbortWhenCancelled(CURL* handle, const CancelFlag* cancel);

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
