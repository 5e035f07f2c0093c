/*
 * Signs in to the cloud identity service, posts pictures to the OCR service and turns the JSON
 * answers into text and lines with boxes. A recognition runs from RecognizePictureFile through
 * post_ocr, which encodes the picture, to post_once, which does one HTTP exchange;
 * ParseOcrResponse then takes the text from the reply and ParseOcrLines the boxes. Credentials
 * must be set first, but a token need not be there yet, since a 401 answer fetches one. Threads
 * share token and credentials under m_lock, while m_fetchLock lets one token request run at a
 * time.
 */
#include "client/net/ocr_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "client/app/settings.h"
#include "client/net/cancel_flag.h"
#include "client/net/cloud_region.h"
#include "client/net/curl_handle.h"
#include "client/net/http.h"
#include "client/net/json_escape.h"
#include "client/net/retry_policy.h"
#include "client/net/transfer_threads.h"
#include "kit/win/encoding.h"
#include "kit/win/text_scripts.h"

// The one client that sign-in and recognition share, so a token got by either serves later
// pictures on whichever thread.
HWOcrClientToken g_ocrClient;

namespace {

// A line per request step, only when the environment's PELORN_DEBUG asks (set and not "0").
bool DebugLines() {
  // The environment is read at the first call only; a later change of the variable has no effect
  // in this process.
  static const bool on = [] {
    const char* value = std::getenv("PELORN_DEBUG");
    return value && *value && std::string_view(value) != "0";
  }();
  return on;
}

void Diag(const std::string& line) {
  if (DebugLines()) std::fprintf(stderr, "%s\n", line.c_str());
}

// As the settings stand: a re-read may have moved the services.
std::string ProviderDomain() { return WideToAnsi(GetAppSettings().providerDomain); }

// The service's error code in an answer body, when it is the cloud services' error shape.
std::string ErrorCodeOf(const GrowingBuffer& answer) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  // An answer that is no JSON object, such as a proxy's HTML page, gives an empty code. The
  // isObject test comes before the member access because JsonCpp throws when a non-object is
  // indexed by name.
  if (!reader->parse(answer.data, answer.data + answer.size, &root, nullptr) || !root.isObject()) return {};
  const Json::Value& code = root["error_code"];
  return code.isString() ? code.asString() : std::string();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void HWOcrClientToken::set_credentials(const std::string& userName, const std::string& password,
                                       const std::string& domainName, const std::string& region) {
  std::lock_guard lock(m_lock);
  // A token belongs to the credentials it was got with.
  if (userName != m_userName || password != m_password || domainName != m_domainName ||
      region != m_region) {
    // The new generation tells a get_token already waiting for its answer that its token no longer
    // fits. Storing the same credentials again changes neither token nor generation.
    m_token.clear();
    ++m_generation;
  }
  m_userName = userName;
  m_password = password;
  m_domainName = domainName;
  m_region = region;
}

std::string HWOcrClientToken::token() const {
  // The token is returned as a copy made under the lock, because another thread may clear or
  // replace it at once afterwards.
  std::lock_guard lock(m_lock);
  return m_token;
}

FailureReason HWOcrClientToken::token_failure() const {
  std::lock_guard lock(m_lock);
  return m_tokenFailure;
}

void HWOcrClientToken::get_token() {
  // Held for the whole fetch, so a second caller waits here and then finds the token the first one
  // got. m_lock is taken only briefly inside it, which keeps token() and set_credentials() from
  // waiting on the network. Take the two in this order only: m_fetchLock, then m_lock.
  std::lock_guard fetch(m_fetchLock);
  std::string userName, password, domainName, region;
  unsigned generation = 0;
  {
    std::lock_guard lock(m_lock);
    if (!m_token.empty()) {
      Diag("m_token is not null.");
      return;
    }
    // Copies are taken so the request runs without m_lock; generation records which credentials
    // they were.
    userName = m_userName;
    password = m_password;
    domainName = m_domainName;
    region = m_region;
    generation = m_generation;
  }
  // Nothing, the password least of all, goes to a host outside the provider's domain.
  if (!IsCloudRegionName(region)) {
    Diag("get_token: not a region name");
    std::lock_guard lock(m_lock);
    // A malformed region is reported like refused credentials, without any request being made.
    m_tokenFailure = FailureReason::kCredentialsRefused;
    return;
  }
  // Reads the provider domain anew on each call, so a settings reload can move the host. The
  // domain follows the region directly and therefore has to bring its own leading dot.
  const auto formHost = [&] { return "iam." + region + ProviderDomain(); };
  const std::string host = formHost();
  std::string url = "https://" + host + "/v3/auth/tokens";
  Diag("endpoint: " + host);
  Diag("URL: " + url);
  const std::string body = BuildTokenRequestBody(domainName, userName, password, region);
  // Stays as the reported reason if none of the attempts even gets a curl handle.
  FailureReason failure = FailureReason::kUnreachable;
  // Each attempt has its own handle and an empty captured, so nothing of a failed exchange is
  // carried over. There is no pause between attempts.
  for (int attempt = 0; attempt < 3; ++attempt) {
    CurlHandle handle = NewCurlHandle();
    if (!handle) continue;
    HeaderList headers(curl_slist_append(nullptr, "Content-Type:application/json"),
                       &curl_slist_free_all);
    std::string captured;
    // Caps the whole attempt at 15 seconds, on top of the 10-second connect and stall limits set
    // next. Three attempts that all run out can thus hold m_fetchLock for about 45 seconds.
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 15L);
    ApplyTransferTimeouts(handle.get());
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());
    // The token comes in a response header, so the body is not needed.
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(handle.get(), CURLOPT_HEADERFUNCTION, &CaptureSubjectToken);
    curl_easy_setopt(handle.get(), CURLOPT_HEADERDATA, &captured);
    ApplyTrustSettings(handle.get());
    CURLcode code = curl_easy_perform(handle.get());
    // CURLE_OK means that an answer arrived, whatever its HTTP status. One without the token
    // header counts as refused credentials and is not tried again; only failed transfers are.
    if (code == CURLE_OK) {
      {
        std::lock_guard lock(m_lock);
        // Credentials replaced while the request ran: this token is not theirs.
        if (generation == m_generation) m_token = captured;
        m_tokenFailure = captured.empty() ? FailureReason::kCredentialsRefused : FailureReason::kNone;
      }
      Diag("get token success");
      return;
    }
    failure = TransferFailure(code);
    Diag(" get_token curl_easy_perform() failed:" + std::to_string(code) + "," +
         curl_easy_strerror(code));
    if (CouldNotConnect(code)) {
      // The next attempt goes where the settings file now points.
      ReloadAppSettings();
      url = "https://" + formHost() + "/v3/auth/tokens";
    }
  }
  // Reached only when no attempt brought an answer; failure is that of the latest transfer.
  std::lock_guard lock(m_lock);
  m_tokenFailure = failure;
}

// Called with the token that drew a 401. If several requests fail with the same one, the first
// clears it and fetches; the others either find a different token and keep it, or wait in
// get_token for the new one. The inner block must end before get_token, which locks m_lock again:
// std::mutex is not recursive, so holding it would deadlock.
void HWOcrClientToken::renew_token(const std::string& staleToken) {
  {
    std::lock_guard lock(m_lock);
    // Another request may have renewed it already.
    if (m_token == staleToken) m_token.clear();
  }
  get_token();
}

long HWOcrClientToken::post_once(const std::string& url, const std::string& token,
                                 const std::string& body, GrowingBuffer& answer, OcrReply& reply,
                                 const CancelFlag* cancel) {
  // The same reply serves repeated requests, so the hints of an earlier answer are cleared first.
  // answer is not cleared here: the callback appends, and the caller has to pass an empty buffer.
  reply.retryAfter.reset();
  reply.errorCode.clear();
  CurlHandle handle = NewCurlHandle();
  if (!handle) {
    reply.code = CURLE_FAILED_INIT;
    return 0;
  }
  curl_slist* list = curl_slist_append(nullptr, "Content-Type:application/json");
  // libcurl does not copy the list, so headers must own it until the transfer is over.
  list = curl_slist_append(list, ("X-Auth-Token:" + token).c_str());
  HeaderList headers(list, &curl_slist_free_all);
  // The answer may take the service's whole recognition deadline: no stall limit here.
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, static_cast<long>(GetRetryPolicy().attemptTime.count()));
  curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());
  // With the size given, libcurl need not search a large picture's body for its end.
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &CollectToGrowingBuffer);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &answer);
  AbortWhenCancelled(handle.get(), cancel);
  ApplyTrustSettings(handle.get());
  reply.code = curl_easy_perform(handle.get());
  // Stays 0 when the transfer ends before a status line has come.
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  curl_off_t retryAfter = 0;
  // Either form of Retry-After, as seconds from now; 0 without one.
  if (curl_easy_getinfo(handle.get(), CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
    reply.retryAfter = RetryAfterWithin(std::chrono::seconds(retryAfter));
  // The body is searched for an error code only when a complete answer came with a status other
  // than 200.
  if (reply.code == CURLE_OK && status != 200) reply.errorCode = ErrorCodeOf(answer);
  Diag("answer: status " + std::to_string(status) + (reply.errorCode.empty() ? "" : ", error " + reply.errorCode) +
       (reply.retryAfter ? ", Retry-After " + std::to_string(reply.retryAfter->count()) + " s" : ""));
  return status;
}

// Gives up the transfer code and the status as separate values; the caller has only what the
// wrapper says.
std::string HWOcrClientToken::request_ocr(const std::string& image, const std::string& uri,
                                          Json::Value options) {
  return post_ocr(image, uri, std::move(options)).wrapper;
}

// Sends at most three POSTs: the first, one to a moved address and one with a renewed token.
// options is taken by value, so the picture added here does not stay in the caller's object, and a
// later call reads the file again.
OcrReply HWOcrClientToken::post_ocr(const std::string& image, const std::string& uri,
                                    Json::Value options, const CancelFlag* cancel) {
  OcrReply reply;
  std::string& wrapper = reply.wrapper;
  try {
    if (image.find("http://") == std::string::npos && image.find("https://") == std::string::npos)
      options["image"] = Base64EncodeLines(ReadFileBytes(image));
    else
      options["url"] = image;
    std::string token, region;
    {
      // Token and region are copied under one lock so that they belong to the same credentials.
      std::lock_guard lock(m_lock);
      token = m_token;
      region = m_region;
    }
    if (!IsCloudRegionName(region)) {
      Diag("ocr request not sent: not a region name");
      // Nothing was sent: the status stays 0 and the wrapper empty.
      reply.code = CURLE_URL_MALFORMAT;
      return reply;
    }
    const auto formUrl = [&] { return "https://ocr." + region + ProviderDomain() + uri; };
    std::string url = formUrl();
    Diag("POST URL: " + url);
    const std::string body = options.toStyledString();
    auto answer = std::make_unique<GrowingBuffer>();
    // code and status refer into reply, so the tests below see the result of the latest post_once,
    // not of the first.
    const CURLcode& code = reply.code;
    long& status = reply.status;
    status = post_once(url, token, body, *answer, reply, cancel);
    if (CouldNotConnect(code)) {
      // Once more where the settings file now points, when it names another address.
      ReloadAppSettings();
      if (std::string moved = formUrl(); moved != url) {
        url = std::move(moved);
        Diag("POST URL: " + url);
        // A fresh buffer, or the new answer would be appended to whatever the earlier one left.
        answer = std::make_unique<GrowingBuffer>();
        status = post_once(url, token, body, *answer, reply, cancel);
      }
    }
    if (code == CURLE_OK && status == 401) {
      // Tokens expire: get a new one and repeat the request once.
      renew_token(token);
      std::string renewed = this->token();
      // The token may also have been empty, when a background sign-in has not finished;
      // renew_token then waits for that fetch. If no different token results, the 401 answer
      // stands.
      if (!renewed.empty() && renewed != token) {
        answer = std::make_unique<GrowingBuffer>();
        status = post_once(url, renewed, body, *answer, reply, cancel);
      }
    }
    if (code != CURLE_OK) {
      Diag(std::string("curl_easy_perform() failed:") + curl_easy_strerror(code));
      wrapper = "{\"status\":" + std::to_string(status) + ",\"message\":\"ocr request failed\"}";
    } else {
      reply.body.assign(answer->data, answer->size);
      // The body goes in as raw JSON, not as a quoted string: status 200 and the body
      // {"result":{}} give {"status":200,"response body":{"result":{}}}. A body that is not JSON
      // makes the wrapper unparsable, which ParseOcrResponse reports as a failure.
      wrapper = "{\"status\":" + std::to_string(status) + ",\"response body\":" + reply.body + "}";
    }
  } catch (const std::exception& e) {
    Diag(std::string("curl exception ") + e.what() + ".");
    // An exception does not leave the block above; the caller sees a transfer that never started.
    reply.code = CURLE_FAILED_INIT;
  }
  // Only the wrapper is converted to narrow text. reply.body keeps the bytes as the service sent
  // them, which is what ParseOcrLines reads.
  wrapper = Utf8ToAnsi(wrapper);
  return reply;
}

std::string BuildTokenRequestBody(const std::string& domainName, const std::string& userName,
                                  const std::string& password, const std::string& region) {
  // The quote just before each )" belongs to the JSON, and the )" itself ends the raw string.
  // Escaping keeps a value inside its quotes: the password a"b is sent as a\"b. The region serves
  // as the project name that the token is scoped to.
  return R"({"auth": {"identity": {"password": {"user": {"domain": {"name": ")" +
         JsonEscape(domainName) + R"("},"name": ")" + JsonEscape(userName) + R"(","password": ")" +
         JsonEscape(password) + R"("}},"methods": ["password"]},"scope": {"project": {"name": ")" +
         JsonEscape(region) + R"("}}}})";
}

void OcrSignIn(const std::wstring& userName, const std::wstring& password,
               const std::wstring& domainName, const std::wstring& region) {
  g_ocrClient.set_credentials(WideToAnsi(userName), WideToAnsi(password), WideToAnsi(domainName),
                              WideToAnsi(region));
  // Blocks until a token is held or the attempts are used up; token_failure() then tells which.
  g_ocrClient.get_token();
}

void OcrSignInInBackground(const std::wstring& userName, const std::wstring& password,
                           const std::wstring& domainName, const std::wstring& region) {
  // Stored before the thread starts, so a recognition begun right after this call already uses the
  // new region. The thread needs no copies of the strings, as get_token reads them from the global
  // client.
  g_ocrClient.set_credentials(WideToAnsi(userName), WideToAnsi(password), WideToAnsi(domainName),
                              WideToAnsi(region));
  StartTransferThread([] { g_ocrClient.get_token(); });
}

std::string RecognizeImageFile(int formatType, const std::wstring& imagePath) {
  // Runs without cancel and without a budget, so an outage is not retried.
  return RecognizePictureFile(formatType, imagePath).text;
}

RecognitionOutcome RecognizePictureFile(int formatType, const std::wstring& imagePath,
                                        const CancelFlag* cancel, const std::string& language,
                                        RetryBudget* budget) {
  const std::string path = WideToAnsi(imagePath);
  Json::Value options(Json::objectValue);
  // Without the field the choice of language is left to the service.
  if (!language.empty() && language != "auto") options["language"] = language;
  OcrReply reply = g_ocrClient.post_ocr(path, kGeneralTextUri, options, cancel);
  // The order of the tests matters: the budget is asked to wait only for a reply worth repeating.
  // A null budget means a single attempt.
  while (WorthRetrying(reply) && budget && budget->WaitBeforeRetry(reply.retryAfter, cancel)) {
    Diag("retrying " + path);
    reply = g_ocrClient.post_ocr(path, kGeneralTextUri, options, cancel);
  }
  RecognitionOutcome outcome;
  // Cancelling comes first, because a cancelled transfer also ends with a code other than CURLE_OK
  // and would be reported as a transfer failure. It wins even over an answer that arrived
  // complete.
  if (cancel && cancel->Cancelled())
    outcome.failure = FailureReason::kCancelled;
  else if (reply.code != CURLE_OK || reply.status != 200)
    outcome.failure = ReplyFailure(reply);
  else if (!ParseOcrResponse(formatType, reply.wrapper, outcome.text))
    outcome.failure = FailureReason::kServiceRefused;
  else if (outcome.text.empty())
    outcome.failure = FailureReason::kNoText;
  // Keeps the rule that text is empty unless failure is kNone; lines are filled only on success
  // too.
  if (outcome.failure != FailureReason::kNone) outcome.text.clear();
  else outcome.lines = ParseOcrLines(reply.body);
  if (outcome.failure == FailureReason::kServiceBusy && reply.retryAfter) outcome.retryAfter = *reply.retryAfter;
  return outcome;
}

namespace {

// Blocks as lines: CR LF between them. As one run: nothing, or a space where the run goes on
// from a word to a word of a script that spaces them ("Example" and "A trivial example").
std::string Separator(int formatType, const std::string& before, const std::string& after) {
  if (formatType == kFormatLines) return "\r\n";
  if (before.empty() || after.empty()) return "";
  // Only the run's last character and the block's first are decoded, not all the run.
  std::size_t last = before.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(before[last]) & 0xC0) == 0x80) --last;
  // The loop above steps back over UTF-8 continuation bytes: for a run ending in C3 A9 it passes
  // A9 and stops at C3, so the whole character is decoded.
  const std::wstring end = Utf8ToWide(std::string_view(before).substr(last));
  // Four bytes hold the longest UTF-8 character. They may also cut into a following one, which
  // does no harm as only the first character is used.
  const std::wstring start = Utf8ToWide(std::string_view(after).substr(0, 4));
  return !end.empty() && !start.empty() &&
                 LinesJoinWithSpace(static_cast<char32_t>(end.back()),
                                    static_cast<char32_t>(start.front()))
             ? " "
             : "";
}

}  // namespace

bool ParseOcrResponse(int formatType, const std::string& wrapper, std::string& out) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (!reader->parse(wrapper.data(), wrapper.data() + wrapper.size(), &root, nullptr)) return false;
  // A reply of an unexpected shape counts as a failed answer, never as a crash.
  try {
    if (!root.isObject() || root["status"].asInt() != 200) return false;
    const Json::Value& body = root["response body"];
    if (!body.isObject()) return false;
    // A missing error_code is a null value, which JsonCpp turns into an empty string, so an
    // ordinary answer passes.
    if (!body["error_code"].asString().empty()) return false;
    // Work goes on in a copy that starts with what out already holds; out is assigned only at the
    // end, so a failed parse leaves it as it was.
    std::string text = out;
    // An answer without a result object is still a success with no words, which
    // RecognizePictureFile reports as kNoText.
    const Json::Value& list = body["result"].isObject() ? body["result"]["words_block_list"]
                                                        : Json::Value::nullSingleton();
    if (list.isArray()) {
      for (const Json::Value& block : list) {
        std::string words = block.isObject() ? block["words"].asString() : std::string();
        // The first words get no separator. The blocks "A" and "B" become "A\r\nB" with
        // kFormatLines.
        text = text.empty() ? words : text + Separator(formatType, text, words) + words;
      }
    }
    out = std::move(text);
    return true;
  } catch (const Json::Exception&) {
    return false;
  }
}

std::vector<RecognizedLine> ParseOcrLines(const std::string& body) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::vector<RecognizedLine> lines;
  // There is no try block here, so each value's type is tested before it is converted; JsonCpp
  // would otherwise throw. A body of another shape gives no lines.
  if (!reader->parse(body.data(), body.data() + body.size(), &root, nullptr) || !root.isObject()) return lines;
  const Json::Value& result = root["result"];
  const Json::Value& list = result.isObject() ? result["words_block_list"] : Json::Value::nullSingleton();
  if (!list.isArray()) return lines;
  for (const Json::Value& block : list) {
    // Blocks without a words string are left out, so there may be fewer lines than blocks.
    if (!block.isObject() || !block["words"].isString()) continue;
    RecognizedLine& line = lines.emplace_back();
    line.text = block["words"].asString();
    line.box = {};
    // A value of 1.2 is stored as 1; a missing or non-numeric one leaves 0.
    if (block["confidence"].isNumeric()) line.confidence = std::clamp(block["confidence"].asDouble(), 0.0, 1.0);
    const Json::Value& location = block["location"];
    // The line is already in the list, so skipping here keeps its text with a zero box.
    if (!location.isArray() || location.size() != 4) continue;
    for (Json::ArrayIndex corner = 0; corner < 4; ++corner) {
      const Json::Value& point = location[corner];
      if (!point.isArray() || point.size() != 2 || !point[0].isNumeric() || !point[1].isNumeric()) {
        // One bad corner clears those already stored, so a box is either complete or all zero.
        line.box = {};
        break;
      }
      line.box[corner] = {point[0].asDouble(), point[1].asDouble()};
    }
  }
  return lines;
}

std::string Base64EncodeLines(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // For 100 bytes this reserves 132 + 2 + 4 = 138 characters: 33 whole groups, one line break and
  // the padded last group.
  out.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 * 2 + 4);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t groups = bytes.size() / 3;
  for (std::size_t g = 0; g < groups; ++g, p += 3) {
    // Three bytes give four 6-bit indexes: "Man" becomes "TWFu".
    out += kAlphabet[p[0] >> 2];
    out += kAlphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)];
    out += kAlphabet[((p[1] & 0x0F) << 2) | (p[2] >> 6)];
    out += kAlphabet[p[2] & 0x3F];
    // 19 groups are 57 bytes or 76 characters. An input of exactly 57 bytes therefore ends with a
    // line break.
    if ((g + 1) % 19 == 0) out += "\r\n";
  }
  // p now stands at the first byte after the whole groups. One byte left, "M", gives "TQ=="; two,
  // "Ma", give "TWE=".
  std::size_t rest = bytes.size() % 3;
  if (rest == 1) {
    out += kAlphabet[p[0] >> 2];
    out += kAlphabet[(p[0] & 0x03) << 4];
    out += "==";
  } else if (rest == 2) {
    out += kAlphabet[p[0] >> 2];
    out += kAlphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)];
    out += kAlphabet[(p[1] & 0x0F) << 2];
    out += '=';
  }
  return out;
}

std::size_t CaptureSubjectToken(char* line, std::size_t size, std::size_t count, void* target) {
  static constexpr std::string_view kName = "x-subject-token:";
  const std::size_t n = size * count;
  // The line from libcurl is not NUL-terminated, so its length comes from n.
  std::string_view header(line, n);
  // Header names carry no case (HTTP/2 sends them in lower case); the value is kept exactly.
  if (header.size() < kName.size() ||
      !std::equal(kName.begin(), kName.end(), header.begin(),
                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    return n;
  // "X-Subject-Token: abc\r\n" leaves "abc" after both trims. n still holds the full length, which
  // must be returned for each header line, or libcurl ends the transfer.
  header.remove_prefix(kName.size());
  while (!header.empty() && (header.front() == ' ' || header.front() == '\t'))
    header.remove_prefix(1);
  while (!header.empty() && (header.back() == '\n' || header.back() == '\r' ||
                             header.back() == ' ' || header.back() == '\t'))
    header.remove_suffix(1);
  *static_cast<std::string*>(target) = std::string(header);
  return n;
}
