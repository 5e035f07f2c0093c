/*
 * Runs GET requests and downloads over libcurl, and offers trust settings, time-outs and callbacks
 * to code that drives its own handles. A request creates a handle, sets its options, performs the
 * transfer and returns the CURLcode with what arrived; an HTTP error status does not make a
 * completed transfer a failure. Write callbacks move the body into a string, a file or a
 * GrowingBuffer, and the count they return decides whether libcurl goes on. Handles given the
 * trust settings use one certificate store, built on first use.
 */
#include "client/net/http.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/app/settings.h"
#include "client/net/cancel_flag.h"
#include "client/net/curl_handle.h"
#include "kit/win/encoding.h"

namespace {

std::size_t AppendToString(char* block, std::size_t size, std::size_t count, void* target) {
  if (!block || !target) return 0;
  static_cast<std::string*>(target)->append(block, size * count);
  return size * count;
}

// One trust store for the whole process: the system's certificates and the configured CA file.
// Loading the system bundle into every new connection would cost more than a local request.
X509_STORE* SharedTrustStore() {
  // The static is built once, even when several threads arrive together, and is kept until the
  // process ends. A CA file named by a later settings reload is therefore not read.
  static X509_STORE* const store = [] {
    X509_STORE* s = X509_STORE_new();
    X509_STORE_set_default_paths(s);
    const std::string caFile = WideToAnsi(GetAppSettings().caFile);
    if (!caFile.empty() && X509_STORE_load_file(s, caFile.c_str()) != 1)
      std::fprintf(stderr, "cannot read the CA file %s\n", caFile.c_str());
    return s;
  }();
  return store;
}

CURLcode UseSharedTrustStore(CURL*, void* sslContext, void*) {
  // set1 takes a reference of its own, so freeing one connection's SSL_CTX leaves the shared store
  // alive. SSL_CTX_set_cert_store would give the store away with the first context.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), SharedTrustStore());
  return CURLE_OK;
}

// The file a download writes, closed however the transfer ends.
struct DownloadTarget {
  int file = -1;
  const DownloadProgress* progress = nullptr;
  ~DownloadTarget() {
    if (file >= 0) close(file);
  }
};

std::size_t WriteToFile(char* block, std::size_t size, std::size_t count, void* target) {
  const int file = static_cast<DownloadTarget*>(target)->file;
  const std::size_t total = size * count;
  std::size_t done = 0;
  // write may take only part of a block, so it is repeated for the rest. On an error such as a
  // full disk the short count returned makes libcurl end with CURLE_WRITE_ERROR.
  while (done < total) {
    const ssize_t n = write(file, block + done, total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int ReportProgress(void* target, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  const DownloadProgress* progress = static_cast<DownloadTarget*>(target)->progress;
  // libcurl passes the total first, DownloadProgress takes the received bytes first. An empty
  // function is skipped.
  if (*progress) (*progress)(received, total);
  return 0;
}

int StopWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const CancelFlag*>(cancel)->Cancelled() ? 1 : 0;
}

}  // namespace

void HttpGlobalInit() { curl_global_init(CURL_GLOBAL_ALL); }
void HttpGlobalCleanup() { curl_global_cleanup(); }

void ApplyTrustSettings(CURL* handle) {
  // libcurl loads no bundle of its own; the shared store replaces it.
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrustStore);
}

void AbortWhenCancelled(CURL* handle, const CancelFlag* cancel) {
  if (!cancel) return;
  // libcurl calls the progress function only with NOPROGRESS off. A handle has just one such
  // function, so this would replace ReportProgress on a download's handle. cancel must outlive the
  // transfer.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &StopWhenCancelled);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<CancelFlag*>(cancel));
}

bool CouldNotConnect(CURLcode code) {
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST;
}

void ApplyTransferTimeouts(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Less than 1 byte a second for 10 seconds counts as a stall; a slow download that keeps moving
  // has no overall limit.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallTimeoutSeconds);
}

HttpTextResult HttpGetText(const std::wstring& url) {
  HttpTextResult result;
  std::string narrowUrl = WideToAnsi(url);
  CurlHandle handle = NewCurlHandle();
  if (!handle) {
    result.code = CURLE_FAILED_INIT;
    return result;
  }
  std::string body;
  curl_easy_setopt(handle.get(), CURLOPT_URL, narrowUrl.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &AppendToString);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, 3L);
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 3L);
  ApplyTrustSettings(handle.get());
  result.code = curl_easy_perform(handle.get());
  result.text = AnsiToWide(body.data(), body.size());
  return result;
}

HttpTextResult HttpGetServiceText(const std::function<std::wstring()>& formUrl) {
  const std::wstring url = formUrl();
  HttpTextResult result = HttpGetText(url);
  if (!CouldNotConnect(result.code)) return result;
  ReloadAppSettings();
  // formUrl must read the settings on each call, or the second address could never differ. An
  // unchanged address keeps the first failure instead of trying the same host again.
  if (const std::wstring moved = formUrl(); moved != url) result = HttpGetText(moved);
  return result;
}

bool HttpDownloadFile(const std::wstring& url, const std::wstring& path) {
  return HttpDownload(url, path).code == CURLE_OK;
}

HttpDownloadResult HttpDownload(const std::wstring& url, const std::wstring& path,
                                const DownloadProgress& progress) {
  HttpDownloadResult result;
  const std::string narrowUrl = WideToAnsi(url);
  const std::string narrowPath = WideToAnsi(path);
  CurlHandle handle = NewCurlHandle();
  result.code = CURLE_FAILED_INIT;
  if (!handle) return result;
  // A new file: never one that another program put in its place after the earlier one went.
  unlink(narrowPath.c_str());
  // O_EXCL refuses whatever still stands at the path, a symbolic link included, so a failed unlink
  // ends here as CURLE_WRITE_ERROR.
  DownloadTarget target{open(narrowPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), &progress};
  result.code = CURLE_WRITE_ERROR;
  if (target.file < 0) return result;
  curl_easy_setopt(handle.get(), CURLOPT_URL, narrowUrl.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &target);
  curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, &target);
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  ApplyTransferTimeouts(handle.get());
  ApplyTrustSettings(handle.get());
  result.code = curl_easy_perform(handle.get());
  // A 404 page is stored like any other body and leaves code at CURLE_OK; only status tells it
  // apart.
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

// One byte for the NUL, so data reads as an empty string when no body arrives.
GrowingBuffer::GrowingBuffer() : data(static_cast<char*>(std::malloc(1))) {
  if (data) data[0] = '\0';
}

GrowingBuffer::~GrowingBuffer() { std::free(data); }

std::size_t CollectToGrowingBuffer(void* block, std::size_t size, std::size_t count,
                                   void* buffer) {
  auto* target = static_cast<GrowingBuffer*>(buffer);
  std::size_t n = size * count;
  // With 3 bytes held and 5 new ones this asks for 9, and the NUL lands at index 8. The result
  // goes to a separate pointer because a failed realloc leaves the old block valid, for the
  // destructor to free.
  char* grown = static_cast<char*>(std::realloc(target->data, target->size + n + 1));
  if (!grown) {
    std::fputs("not enough memory (realloc returned NULL)\n", stdout);
    return 0;
  }
  target->data = grown;
  std::memcpy(target->data + target->size, block, n);
  target->size += n;
  target->data[target->size] = '\0';
  return n;
}

// Reports the block as taken; without a write callback libcurl would print the body to stdout.
std::size_t DiscardBody(void*, std::size_t size, std::size_t count, void*) { return size * count; }
