/*
 * Downloads an address into a newly created file, reusing one curl handle from transfer to
 * transfer. While curl_easy_perform runs, curl calls back into the object to write each block to
 * the open descriptor and to pass progress to the listener, so a listener has to be set beforehand
 * to hear of it.
 */
#include "updater/curl_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "client/net/http.h"

namespace {

// Closes the target file however the transfer ends.
struct TargetFileCloser {
  // A reference, so that resetting it to -1 also clears the transfer's own m_file and no closed
  // descriptor number is kept.
  int& fd;
  ~TargetFileCloser() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace

CurlTransfer::CurlTransfer() : m_handle(NewCurlHandle()) {
  if (!m_handle) return;
  curl_easy_setopt(m_handle.get(), CURLOPT_WRITEFUNCTION, &CurlTransfer::WriteToFile);
  curl_easy_setopt(m_handle.get(), CURLOPT_WRITEDATA, this);
}

void CurlTransfer::SetListener(CLibcurlCallback* listener, void* userData) {
  m_listener = listener;
  m_userData = userData;
}

CURLcode CurlTransfer::DownloadToFile(const std::string& url, const std::string& path) {
  m_responseCode = 0;
  if (!m_handle) return m_result = CURLE_FAILED_INIT;
  curl_easy_setopt(m_handle.get(), CURLOPT_URL, url.c_str());
  // Removing the old file first lets O_EXCL succeed, and guarantees a new file with mode 0600
  // instead of reusing whatever stood at the path.
  unlink(path.c_str());
  m_file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (m_file < 0) return m_result = CURLE_WRITE_ERROR;
  TargetFileCloser closer{m_file};
  curl_easy_setopt(m_handle.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(m_handle.get(), CURLOPT_XFERINFOFUNCTION, &CurlTransfer::ReportProgress);
  curl_easy_setopt(m_handle.get(), CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(m_handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(m_handle.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_handle.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next option this ends a transfer that stays below 1 byte per second for
  // m_stallSeconds; a slow but moving download continues.
  curl_easy_setopt(m_handle.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(m_handle.get(), CURLOPT_LOW_SPEED_TIME, m_stallSeconds);
  ApplyTrustSettings(m_handle.get());
  m_result = curl_easy_perform(m_handle.get());
  curl_easy_getinfo(m_handle.get(), CURLINFO_RESPONSE_CODE, &m_responseCode);
  return m_result;
}

std::size_t CurlTransfer::WriteToFile(char* block, std::size_t size, std::size_t count,
                                      void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const std::size_t total = size * count;
  std::size_t done = 0;
  // write may accept only part of a block: if 10000 of 16384 bytes go out, the next pass writes
  // the other 6384. Returning less than the full size makes curl abort with CURLE_WRITE_ERROR.
  while (transfer->m_file >= 0 && done < total) {
    ssize_t n = write(transfer->m_file, block + done, total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int CurlTransfer::ReportProgress(void* self, curl_off_t total, curl_off_t received, curl_off_t,
                                 curl_off_t) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  if (transfer->m_listener)
    transfer->m_listener->OnProgress(transfer->m_userData, static_cast<double>(total),
                                     static_cast<double>(received));
  // Any other value would make curl abort the transfer.
  return 0;
}

CurlTransfer& GetCurlTransfer() {
  static CurlTransfer transfer;
  return transfer;
}
