#pragma once
// Why a recognition of one picture failed, from reading the picture to writing its text.
enum class FailureReason {
  kNone,
  kDamaged,             // not decodable as a picture
  kUnreadable,          // cannot be opened
  kTooLarge,            // the service takes pictures up to 10 MB
  kEncrypted,           // a PDF that opens only with a password
  kTooManyPages,        // a PDF of more pages than the page limit
  kUnreachable,         // no connection to the service
  kCredentialsRefused,  // the identity service refused the cloud account
  kTlsUntrusted,        // the service's certificate is not trusted
  kTimeout,             // the service did not answer, or did not finish, in time
  kServiceBusy,         // the service is busy and said when to come back
  kServiceFault,        // the service failed on its side (500)
  kServiceRefused,      // the service refused the picture (400 with its code)
  kNoText,              // the picture holds no recognisable text
  kTemporaryFolder,     // the private folder of temporary pictures cannot be made
  kResultNotWritable,
  kCancelled,           // the user called it off
};

// A few words for a person: "service unreachable", "time-out", ...
const char* FailureReasonText(FailureReason reason);
// A failure of the service itself, which the next picture is likely to meet too.
bool IsServiceFailure(FailureReason reason);
