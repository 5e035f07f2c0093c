#pragma once
// Client of the cloud OCR service: identity token, one picture per request, answer to text.
#include <curl/curl.h>
#include <json/json.h>

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "client/net/failure_reason.h"
#include "client/net/reply_failure.h"

class CancelFlag;
class RetryBudget;

// 0: one recognised block per line, joined with CR LF; 1: blocks run together.
enum FormatType { kFormatLines = 0, kFormatRun = 1 };

inline constexpr char kGeneralTextUri[] = "/v1.0/ocr/general-text";

class HWOcrClientToken {
 public:
  virtual ~HWOcrClientToken() = default;

  // Stores the credentials; a token got with other credentials is dropped.
  void set_credentials(const std::string& userName, const std::string& password,
                       const std::string& domainName, const std::string& region);
  // Makes sure a token is held (up to three attempts).
  void get_token();
  // Drops staleToken (unless already replaced) and gets a new one.
  void renew_token(const std::string& staleToken);
  // Posts a picture file or address; returns the response wrapper as narrow text.
  std::string request_ocr(const std::string& image, const std::string& uri, Json::Value options);
  // request_ocr with what the transfer itself gave; a cancel ends it with CURLE_ABORTED_BY_CALLBACK.
  OcrReply post_ocr(const std::string& image, const std::string& uri, Json::Value options,
                    const CancelFlag* cancel = nullptr);

  std::string token() const;
  // Why the latest token request got no token; kNone after a success.
  FailureReason token_failure() const;

 private:
  // One recognition POST; returns the HTTP status (0 when no answer arrived).
  static long post_once(const std::string& url, const std::string& token, const std::string& body,
                        struct GrowingBuffer& answer, OcrReply& reply, const CancelFlag* cancel);

  // Serialises token requests so a burst of expired answers gets one new token.
  std::mutex m_fetchLock;
  mutable std::mutex m_lock;
  unsigned m_generation = 0;
  std::string m_token;
  FailureReason m_tokenFailure = FailureReason::kNone;
  std::string m_userName;
  std::string m_password;
  std::string m_domainName;
  std::string m_region;
};

extern HWOcrClientToken g_ocrClient;

// Hands signed-in cloud credentials to g_ocrClient and gets a token.
void OcrSignIn(const std::wstring& userName, const std::wstring& password,
               const std::wstring& domainName, const std::wstring& region);
// OcrSignIn for the interface thread: the credentials are stored at once, the token is got on a
// transfer thread (a recognition that starts before it has come gets its own on a 401 answer).
void OcrSignInInBackground(const std::wstring& userName, const std::wstring& password,
                           const std::wstring& domainName, const std::wstring& region);
// The recognised text of a picture file (narrow text); empty on any failure.
std::string RecognizeImageFile(int formatType, const std::wstring& imagePath);

// One line of the answer with where the service found it.
struct RecognizedLine {
  std::string text;                          // UTF-8
  std::array<std::array<double, 2>, 4> box;  // corners clockwise from top left, pixels of the sent picture
  double confidence = 0;                     // 0 to 1
};

struct RecognitionOutcome {
  std::string text;  // narrow text; empty unless failure is kNone
  std::vector<RecognizedLine> lines;
  FailureReason failure = FailureReason::kNone;
  bool firstFrameOnly = false;  // an animated picture: only its first frame was recognised
  std::chrono::seconds retryAfter{0};  // kServiceBusy: when the service may be asked again
};
// RecognizeImageFile telling why it failed, with the lines' boxes; kCancelled once cancel is
// called off. A language tag other than "auto" goes with the request ("language"). With budget,
// an attempt that met an outage is repeated as its policy allows.
RecognitionOutcome RecognizePictureFile(int formatType, const std::wstring& imagePath,
                                        const CancelFlag* cancel = nullptr, const std::string& language = "auto",
                                        RetryBudget* budget = nullptr);
// Fills out from a response wrapper; true when the answer was a success.
bool ParseOcrResponse(int formatType, const std::string& wrapper, std::string& out);
// The lines of a successful answer's body with their boxes; a block without a usable location
// keeps a zero box.
std::vector<RecognizedLine> ParseOcrLines(const std::string& body);
// The identity request body for the password method, values JSON-escaped.
std::string BuildTokenRequestBody(const std::string& domainName, const std::string& userName,
                                  const std::string& password, const std::string& region);
// Base64 with "\r\n" after every 76 characters of whole groups.
std::string Base64EncodeLines(const std::string& bytes);
// libcurl header callback capturing "X-Subject-Token: " into a std::string.
std::size_t CaptureSubjectToken(char* line, std::size_t size, std::size_t count, void* target);
