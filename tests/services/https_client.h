#pragma once
// Plain HTTPS requests to the local server through libcurl, trusting its CA.
#include <filesystem>
#include <string>
#include <vector>

struct HttpsReply {
  bool completed = false;  // the transfer finished (any status)
  long status = 0;
  std::string body;
  std::string subjectToken;  // X-Subject-Token header, when sent
  long retryAfter = 0;       // Retry-After seconds, when sent
};

HttpsReply HttpsPost(const std::string& url, const std::string& body,
                     const std::vector<std::string>& headers, const std::filesystem::path& caFile);
HttpsReply HttpsGet(const std::string& url, const std::filesystem::path& caFile);
