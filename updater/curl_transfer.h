#pragma once
// The update program's one download transfer: a libcurl easy handle that streams into a file and
// reports progress to a listener.
#include <curl/curl.h>

#include <string>

#include "client/net/curl_handle.h"

class CLibcurlCallback {
 public:
  virtual ~CLibcurlCallback() = default;
  // Total is 0 while the size is not known yet.
  virtual int OnProgress(void* userData, double total, double received) = 0;
};

class CurlTransfer {
 public:
  CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // The listener of the next transfers (none: nullptr), given userData with every report.
  void SetListener(CLibcurlCallback* listener, void* userData);
  // Replaces path with a new file (owner only) holding the body of url, following redirects.
  // Whatever the server answers is stored; a transfer that moves nothing for the stall limit
  // ends.
  CURLcode DownloadToFile(const std::string& url, const std::string& path);
  // The result of the last transfer.
  CURLcode result() const { return m_result; }
  // The HTTP status of the last transfer's answer; 0 when none came.
  long responseCode() const { return m_responseCode; }
  // A minute unless set.
  void SetStallLimit(long seconds) { m_stallSeconds = seconds; }

 private:
  static std::size_t WriteToFile(char* block, std::size_t size, std::size_t count, void* self);
  static int ReportProgress(void* self, curl_off_t total, curl_off_t received, curl_off_t,
                            curl_off_t);

  CurlHandle m_handle;
  int m_file = -1;
  CURLcode m_result = CURLE_OK;
  long m_responseCode = 0;
  long m_stallSeconds = 60;
  void* m_userData = nullptr;
  CLibcurlCallback* m_listener = nullptr;
};

// The process's transfer, made on first use.
CurlTransfer& GetCurlTransfer();
