/*
 * Sends one blocking HTTPS request per call through a new libcurl handle and returns what came
 * back. HttpsPost and HttpsGet both end in Request, which tells them apart by whether it gets a
 * body pointer. During the transfer libcurl hands data to Collect and CaptureToken, which write
 * straight into the reply; status and retry delay are read from the handle afterwards.
 */
#include "tests/services/https_client.h"

#include <curl/curl.h>

#include <memory>

namespace {

std::size_t Collect(char* block, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(block, size * count);
  // Any other count would make libcurl abort the transfer.
  return size * count;
}

// Runs for each header line, and ignores case in the name as HTTP does. "X-Subject-Token: abc"
// gives begin 17 and end 19, so "abc" is stored; with a blank value end falls before begin and the
// token stays as it was.
std::size_t CaptureToken(char* line, std::size_t size, std::size_t count, void* target) {
  std::string header(line, size * count);
  constexpr std::string_view kName = "x-subject-token:";
  if (header.size() > kName.size()) {
    std::string name = header.substr(0, kName.size());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == kName) {
      std::size_t begin = header.find_first_not_of(' ', kName.size());
      std::size_t end = header.find_last_not_of("\r\n");
      if (begin != std::string::npos && end >= begin) {
        *static_cast<std::string*>(target) = header.substr(begin, end - begin + 1);
      }
    }
  }
  return size * count;
}

struct CurlFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A POST of body, or a GET without one.
HttpsReply Request(const std::string& url, const std::string* body,
                   const std::vector<std::string>& headers, const std::filesystem::path& caFile) {
  HttpsReply reply;
  std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
  std::unique_ptr<curl_slist, CurlFree> list;
  for (const std::string& header : headers) {
    // Appending returns the list's head, so ownership is handed over and taken back each time.
    list.reset(curl_slist_append(list.release(), header.c_str()));
  }
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
  if (body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    // libcurl does not copy the body, which must outlive the transfer; the explicit size lets it
    // contain zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CaptureToken);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.subjectToken);
  reply.completed = curl_easy_perform(h) == CURLE_OK;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_off_t retryAfter = 0;
  curl_easy_getinfo(h, CURLINFO_RETRY_AFTER, &retryAfter);
  reply.retryAfter = static_cast<long>(retryAfter);
  return reply;
}

}  // namespace

HttpsReply HttpsPost(const std::string& url, const std::string& body,
                     const std::vector<std::string>& headers, const std::filesystem::path& caFile) {
  return Request(url, &body, headers, caFile);
}

HttpsReply HttpsGet(const std::string& url, const std::filesystem::path& caFile) {
  return Request(url, nullptr, {}, caFile);
}

