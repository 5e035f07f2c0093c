#pragma once
// Answers for statuses that no route sets: from the HTTP library (unknown path) or from the
// connection handling (request too large, too slow, ...), in the cloud services' error shape.
#include <httplib.h>

// A body too large; the recognition service answers a picture too large with it too.
inline constexpr char kErrorTooLarge[] = "AIS.0104";

void ReplyStatusError(httplib::Response& res, int status);
// The standard reason phrase of status.
const char* StatusReason(int status);
