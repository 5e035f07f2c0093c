#pragma once
// Checks of a request's line and headers that the HTTP library leaves out.
#include <cstddef>
#include <string_view>

#include "services/front/request_limits.h"

struct RequestHead {
  int status = 0;                 // 0 when the head is acceptable, else the status to answer
  std::size_t contentLength = 0;  // body bytes that follow the head
  bool expectsContinue = false;   // "Expect: 100-continue"
  std::string_view expectLine;    // that header line in head, without its CR LF
};

// head is the request line and the header lines, each ending in CR LF, without the empty line.
// Refuses: a malformed line or bare LF (400), a target over the limit (414), too many headers
// (431), a body length that is not one plain number (400) or over the limit (413), a transfer
// coding (411: the length must be known before the body is read), and a content coding (415:
// the body is never inflated).
RequestHead CheckRequestHead(std::string_view head, const RequestLimits& limits);
