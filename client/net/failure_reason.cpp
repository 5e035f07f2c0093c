/*
 * Gives each failure reason a short English text and separates failures of the service from those
 * tied to the file, the result or the user.
 */
#include "client/net/failure_reason.h"

// Returns string literals, which stay valid for the whole run and must not be freed.
const char* FailureReasonText(FailureReason reason) {
  // Without a default label, compilers that check enum switches can warn when a new reason has no
  // text.
  switch (reason) {
    case FailureReason::kNone: return "no failure";
    case FailureReason::kDamaged: return "damaged";
    case FailureReason::kUnreadable: return "unreadable";
    case FailureReason::kTooLarge: return "too large";
    case FailureReason::kEncrypted: return "encrypted PDF (needs a password)";
    case FailureReason::kTooManyPages: return "more pages than the page limit";
    case FailureReason::kUnreachable: return "service unreachable";
    case FailureReason::kCredentialsRefused: return "service refused the credentials";
    case FailureReason::kTlsUntrusted: return "TLS not trusted";
    case FailureReason::kTimeout: return "time-out";
    case FailureReason::kServiceBusy: return "service busy";
    case FailureReason::kServiceFault: return "service failed";
    case FailureReason::kServiceRefused: return "service refused the picture";
    case FailureReason::kNoText: return "no text found";
    case FailureReason::kTemporaryFolder: return "temporary folder not writable";
    case FailureReason::kResultNotWritable: return "result not writable";
    case FailureReason::kCancelled: return "cancelled";
  }
  // Reached only by a value that matches no case above.
  return "unknown";
}

// kServiceRefused gives false although the service answered, because that refusal concerns the
// picture; kNoText gives false too.
bool IsServiceFailure(FailureReason reason) {
  return reason == FailureReason::kUnreachable || reason == FailureReason::kCredentialsRefused ||
         reason == FailureReason::kTlsUntrusted || reason == FailureReason::kTimeout ||
         reason == FailureReason::kServiceBusy || reason == FailureReason::kServiceFault;
}
