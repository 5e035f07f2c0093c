/*
 * Maps an HTTP status to its reason phrase and to the JSON error body sent with it.
 * ReplyStatusError and StatusReason search the same table through Find, so a status line and its
 * body agree, and both fall back to general wording for a status without a row.
 */
#include "services/front/status_errors.h"

#include "services/front/json_reply.h"

namespace {

struct StatusError {
  int status;
  const char* reason;
  const char* code;
  const char* message;
};

// Find returns the first match, so each status needs a single row; the order is otherwise free.
constexpr StatusError kErrors[] = {
    {400, "Bad Request", "APIG.0201", "The request is malformed."},
    {404, "Not Found", "APIG.0101", "The API does not exist or has not been published."},
    {408, "Request Timeout", "APIG.0201", "The request did not arrive in time."},
    {411, "Length Required", "APIG.0201", "The request body needs a Content-Length."},
    {413, "Payload Too Large", kErrorTooLarge, "The request body is too large."},
    {414, "URI Too Long", "APIG.0201", "The request address is too long."},
    {415, "Unsupported Media Type", "APIG.0201", "Encoded request bodies are not accepted."},
    {416, "Range Not Satisfiable", "APIG.0201", "The range lies outside the file."},
    {417, "Expectation Failed", "APIG.0201", "The expectation cannot be met."},
    {431, "Request Header Fields Too Large", "APIG.0201",
     "The request headers are too many or too large."},
    {503, "Service Unavailable", "APIG.0201", "The server is busy; try again later."},
};

const StatusError* Find(int status) {
  for (const StatusError& error : kErrors) {
    if (error.status == status) return &error;
  }
  return nullptr;
}

}  // namespace

void ReplyStatusError(httplib::Response& res, int status) {
  const StatusError* error = Find(status);
  // A status such as 500 has no row: it is still sent as 500, with the general code and message.
  ReplyError(res, status, error ? error->code : "APIG.0201",
             error ? error->message : "The request cannot be served.");
}

const char* StatusReason(int status) {
  const StatusError* error = Find(status);
  return error ? error->reason : "Error";
}
