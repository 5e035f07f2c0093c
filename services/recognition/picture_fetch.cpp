/*
 * Downloads a url into memory with libcurl, within limits of size, time and address. During the
 * transfer libcurl calls OpenCheckedSocket for a connection's socket and Collect for the data
 * received. Either can stop the transfer, and notes that in a struct on FetchPicture's stack;
 * FetchPicture reads these notes afterwards, as curl's code alone does not tell the reasons apart.
 */
#include "services/recognition/picture_fetch.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <memory>

namespace {

// One deleter for three kinds of curl memory; the pointer's type picks the matching free function.
struct CurlFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};

struct Collector {
  std::string* bytes;
  std::size_t limit;
  bool overflowed = false;
};

std::size_t Collect(char* block, std::size_t size, std::size_t count, void* target) {
  auto* collector = static_cast<Collector*>(target);
  std::size_t n = size * count;
  // The limit itself is allowed: with 8 bytes held and a limit of 10, a block of 2 fits and one of
  // 3 does not. It also covers servers that state no length, which CURLOPT_MAXFILESIZE_LARGE
  // cannot refuse in advance.
  if (collector->bytes->size() + n > collector->limit) {
    collector->overflowed = true;
    return 0;  // ends the transfer with a write error
  }
  collector->bytes->append(block, n);
  return n;
}

struct AddressGuard {
  const AddressCheck& mayConnect;
  bool refused = false;
};

// Sees the address actually connected to, whatever name or redirect led there.
curl_socket_t OpenCheckedSocket(void* target, curlsocktype, curl_sockaddr* address) {
  auto* guard = static_cast<AddressGuard*>(target);
  if (!guard->mayConnect(&address->addr)) {
    guard->refused = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype, address->protocol);
}

// Compares the parsed host, not the url's text: "a.localhost" matches, "localhost.example" does
// not. A url that cannot be parsed counts as another host.
bool IsOwnHost(const std::string& url) {
  std::unique_ptr<CURLU, CurlFree> parsed(curl_url());
  char* rawHost = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK) {
    return false;
  }
  std::unique_ptr<char, CurlFree> host(rawHost);
  std::string name(host.get());
  static constexpr std::string_view kSuffix = ".localhost";
  return name == "localhost" || name == "127.0.0.1" ||
         (name.size() > kSuffix.size() && name.ends_with(kSuffix));
}

}  // namespace

FetchedPicture FetchPicture(const std::string& url, const std::filesystem::path& caFile,
                            std::size_t maxBytes, const AddressCheck& mayConnect) {
  FetchedPicture picture;
  std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
  if (!handle) return picture;
  Collector collector{&picture.bytes, maxBytes};
  AddressGuard guard{mayConnect};
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
  // Bounds the whole transfer, connecting and redirects included.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
  // Keeps curl from using signals for its timeouts, which is unsuitable with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Makes a status of 400 or above a failure, so an error page is not taken for the picture.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &collector);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // a proxy would hide the address from the check
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OpenCheckedSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &guard);
  // Replaces curl's default certificates, so it is set for own names only; other hosts keep the
  // defaults.
  if (IsOwnHost(url)) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
  CURLcode code = curl_easy_perform(h);
  if (code == CURLE_OK) {
    picture.status = FetchStatus::kFetched;
  } else {
    // The notes count only after a failure: a host with one refused address may still be reached
    // at another.
    picture.status = guard.refused ? FetchStatus::kForbidden
                     : collector.overflowed || code == CURLE_FILESIZE_EXCEEDED
                         ? FetchStatus::kTooLarge
                         : FetchStatus::kFailed;
    // Drops what arrived before the failure, so no partial picture is returned.
    picture.bytes.clear();
  }
  return picture;
}
