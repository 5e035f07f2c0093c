/*
 * Runs the account, update and web site services on one HTTP server inside the test process and
 * sends requests to it through libcurl. The constructor binds a loopback port first, because the
 * services are opened with a context that already holds the address, and lets them register on the
 * server before a thread starts to listen. Get, Post and PostJson end in Transfer, which makes a
 * new curl handle per request. The free functions at the end encode or decode test data.
 */
#include "tests/services/world/world_server.h"
#include "tests/support/file_bytes.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// libcurl may deliver a body in several pieces, so they are appended; returning a count other than
// the bytes received would make the transfer fail.
size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// A null body makes a GET; a body, even an empty one, makes a POST. An HTTP error such as 404
// comes back as a normal reply, while a failed transfer throws.
HttpReply Transfer(const std::string& url, const std::string* body,
                   const std::string& contentType) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  HttpReply reply;
  curl_slist* headers = nullptr;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  if (body) {
    headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying, so body must outlive the transfer; the explicit
    // size lets it contain zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  CURLcode result = curl_easy_perform(curl.get());
  // Freed before the result is checked, so that the throw does not leak the list; a null list is
  // allowed.
  curl_slist_free_all(headers);
  if (result != CURLE_OK) throw std::runtime_error(curl_easy_strerror(result));
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
  // The string belongs to the curl handle and is null when the reply had no Content-Type.
  if (type) reply.contentType = type;
  return reply;
}

}  // namespace

WorldServer::WorldServer(bool publishSampleRelease)
    : m_folder("pelorn-world"),
      m_context{.dataFolder = m_folder.path()},
      m_cloud{"ocr-user", "cloud-secret-1", "pelorn-domain", "cn-north-4"} {
  m_context.port = m_server.bind_to_any_port("127.0.0.1");
  if (m_context.port <= 0) throw std::runtime_error("cannot listen on loopback");
  m_context.baseAddress = "http://127.0.0.1:" + std::to_string(m_context.port);
  m_accounts = AccountService::Open(m_context, m_cloud, SignInLimitRule{});
  m_updates = UpdateService::Open(m_context, publishSampleRelease);
  m_site = WebSite::Open(m_context);
  m_accounts->Register(m_server);
  m_updates->Register(m_server);
  m_site->Register(m_server);
  // The constructor then waits until the server runs, so that stop() in the destructor has a
  // running server to end.
  m_thread = std::thread([this] { m_server.listen_after_bind(); });
  while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

WorldServer::~WorldServer() {
  m_server.stop();
  m_thread.join();
}

HttpReply WorldServer::Get(const std::string& path) const {
  return Transfer(base() + path, nullptr, "");
}

HttpReply WorldServer::PostJson(const std::string& path, const Json::Value& body) const {
  Json::StreamWriterBuilder writer;
  writer["emitUTF8"] = true;
  return Post(path, Json::writeString(writer, body), "application/json");
}

HttpReply WorldServer::Post(const std::string& path, const std::string& body,
                            const std::string& contentType) const {
  return Transfer(base() + path, &body, contentType);
}

Json::Value ParseObject(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  // Valid JSON of another kind, such as "[1]", is turned down as well.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) {
    return Json::Value();
  }
  return root;
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    // Two digits per byte keep leading zeros: 0x0a gives "0a".
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::string PercentEncodeAll(const std::string& text) {
  std::string encoded;
  char triple[4];
  // As unsigned char, 0xE4 prints as "%E4" instead of a sign-extended negative number.
  for (unsigned char c : text) {
    std::snprintf(triple, sizeof triple, "%%%02X", c);
    encoded += triple;
  }
  return encoded;
}
