#include "services/front/refusal.h"

#include "services/front/status_errors.h"

std::string RefusalAnswer(int status) {
  httplib::Response res;
  ReplyStatusError(res, status);
  return "HTTP/1.1 " + std::to_string(status) + " " + StatusReason(status) +
         "\r\nContent-Type: " + res.get_header_value("Content-Type") +
         "\r\nContent-Length: " + std::to_string(res.body.size()) +
         // Busy: a client that waits a moment and tries again is likely to be served.
         (status == 503 ? "\r\nRetry-After: 1" : "") +
         "\r\nConnection: close\r\n\r\n" + res.body;
}
