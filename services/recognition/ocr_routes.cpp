/*
 * Answers two routes: a report of the recognition queue's load, and the reading of a picture. A
 * reading goes through the token, the JSON body, the picture's bytes, its pixel count and a place
 * in the queue before an engine is chosen and run. A step that fails sets the error reply itself
 * and ends the request, so the steps after it can rely on what was checked before. The lines
 * recognised are then turned into the JSON answer.
 */
#include "services/recognition/ocr_routes.h"

#include <chrono>
#include <optional>
#include <string>

#include "services/front/json_reply.h"
#include "services/front/status_errors.h"
#include "services/recognition/address_policy.h"
#include "services/recognition/base64_decode.h"
#include "services/recognition/engine_pool.h"
#include "services/recognition/language_choice.h"
#include "services/recognition/picture_fetch.h"
#include "services/recognition/picture_size.h"
#include "services/recognition/recognition_job.h"

namespace {

// The picture bytes of the request, or nothing after an error answer was set.
std::optional<std::string> TakePicture(const RecognitionService& service, const std::string& body,
                                       httplib::Response& res, std::string& language) {
  Json::Value root;
  if (!ParseJsonObject(body, root)) {
    ReplyError(res, 400, kErrorBody, "The request body is not a JSON object.");
    return std::nullopt;
  }
  // Without a tag language stays empty; no entry of the language table has an empty tag, so
  // EngineForLanguage then returns the service's own engine.
  if (const Json::Value* tag = StringAt(root, {"language"})) language = tag->asString();
  // The image is looked at first: a request with both an image and a url is read from the image,
  // and nothing is downloaded.
  if (const Json::Value* image = StringAt(root, {"image"})) {
    std::string text = image->asString();
    // Measures the Base64 text before decoding it. Four characters carry three bytes, so the
    // 10,485,760 characters allowed hold at most 7,864,320 bytes of picture.
    if (text.size() > kMaxPictureBytes) {
      ReplyError(res, 413, kErrorTooLarge, "The picture is larger than 10 MB.");
      return std::nullopt;
    }
    std::optional<std::string> bytes = Base64Decode(text);
    if (!bytes || bytes->empty()) {
      ReplyError(res, 400, kErrorPicture, "The image is not a Base64 picture.");
      return std::nullopt;
    }
    return bytes;
  }
  if (const Json::Value* url = StringAt(root, {"url"})) {
    AddressCheck mayConnect = IsPublicAddress;
    // Replaces the check with one that passes every address, so FetchPicture needs no case of its
    // own for allowPrivateUrls.
    if (service.allowPrivateUrls) mayConnect = [](const sockaddr*) { return true; };
    FetchedPicture fetched =
        FetchPicture(url->asString(), service.caCert, kMaxPictureBytes, mayConnect);
    if (fetched.status == FetchStatus::kTooLarge) {
      ReplyError(res, 413, kErrorTooLarge, "The picture is larger than 10 MB.");
      return std::nullopt;
    }
    if (fetched.status == FetchStatus::kForbidden) {
      ReplyError(res, 400, kErrorFetch, "The url names an address of this machine or network.");
      return std::nullopt;
    }
    // Takes in every status left, so that the bytes returned below come from a completed download.
    if (fetched.status != FetchStatus::kFetched) {
      ReplyError(res, 400, kErrorFetch, "The picture cannot be downloaded from the url.");
      return std::nullopt;
    }
    // bytes is a member, which a plain return would copy; the move hands over what may be 10 MB.
    return std::move(fetched.bytes);
  }
  ReplyError(res, 400, kErrorBody, "The request needs an image or a url.");
  return std::nullopt;
}

Json::Value ResultBody(const std::vector<TextLine>& lines) {
  // An array from the start, so that a picture without lines answers with an empty list and a
  // count of 0, not with null.
  Json::Value list(Json::arrayValue);
  for (const TextLine& line : lines) {
    Json::Value block(Json::objectValue);
    block["words"] = line.words;
    // A reference into block: the corners appended below land in block itself, and have to be
    // there before list.append takes it over.
    Json::Value& location = block["location"] = Json::Value(Json::arrayValue);
    for (const auto& corner : line.box) {
      Json::Value point(Json::arrayValue);
      point.append(corner[0]);
      point.append(corner[1]);
      location.append(point);
    }
    block["confidence"] = line.confidence;
    list.append(block);
  }
  Json::Value body(Json::objectValue);
  body["result"]["direction"] = 0;
  body["result"]["words_block_count"] = list.size();
  body["result"]["words_block_list"] = list;
  return body;
}

void HandleGeneralText(RecognitionService& service, const TokenStore& tokens,
                       const httplib::Request& req, httplib::Response& res) {
  // Comes before the body is parsed, so a request without a valid token cannot cause a download or
  // take a place in the queue.
  if (!tokens.IsValid(req.get_header_value("X-Auth-Token"))) {
    ReplyError(res, 401, kErrorToken,
               "Incorrect IAM authentication information: the token is "
               "missing, invalid or expired.");
    return;
  }
  std::string language;
  std::optional<std::string> picture = TakePicture(service, req.body, res, language);
  // TakePicture has already set the error reply.
  if (!picture) return;
  // Worked out while the bytes are still here, as they are moved away for the recognition; the
  // count also decides the place in the queue and whether the picture is large for the engine
  // pool.
  std::optional<long long> pixels = DeclaredPixels(*picture);
  if (!pixels || *pixels <= 0) {
    ReplyError(res, 400, kErrorPicture, "The picture cannot be decoded.");
    return;
  }
  // A picture of exactly kMaxPicturePixels passes. This limit is the same for every server, while
  // the queue may refuse a smaller picture by its own.
  if (*pixels > kMaxPicturePixels) {
    ReplyError(res, 400, kErrorPicture, "The picture has too many pixels.");
    return;
  }
  // entry lives until the handler returns, so it spans the recognition and the building of the
  // reply; ending its scope earlier would detach the queue's count from the work.
  RecognitionQueue::Entry entry = service.queue->Enter(*pixels);
  if (entry.refusal == RecognitionQueue::Refusal::kTooManyPixels) {
    ReplyError(res, 400, kErrorPicture, "The picture has too many pixels for this server.");
    return;
  }
  if (entry.refusal == RecognitionQueue::Refusal::kFull) {
    // One value serves both the header and the message, so the two cannot disagree.
    const std::string seconds = std::to_string(service.queue->RetryAfter().count());
    res.set_header("Retry-After", seconds);
    ReplyError(res, 503, kErrorQueueFull,
               "The recognition service is busy; try again in " + seconds + " seconds.");
    return;
  }
  // The deadline counts from here: the time spent waiting in the queue is bounded by its length.
  RecognitionResult result = RecognizeInReadingOrder(
      EngineForLanguage(*service.engine, language, service.queue->limits().inWork),
      std::make_shared<const std::string>(std::move(*picture)),
      *pixels > kLargePicturePixels, std::chrono::steady_clock::now() + service.timeout);
  // What lies in the picture answers 400, as sending it again would not help; running out of time
  // or an engine failure answers 503. There is no default case: a new PictureStatus needs its own
  // here, or the reply is left unset.
  switch (result.status) {
    case PictureStatus::kRecognised:
      ReplyJson(res, 200, ResultBody(result.lines));
      break;
    case PictureStatus::kTooManyPixels:
      ReplyError(res, 400, kErrorPicture, "The picture has too many pixels.");
      break;
    case PictureStatus::kTooManyLines:
      ReplyError(res, 400, kErrorPicture, "The picture holds too many lines to recognise.");
      break;
    case PictureStatus::kUndecodable:
      ReplyError(res, 400, kErrorPicture, "The picture cannot be decoded.");
      break;
    case PictureStatus::kTimedOut:
      ReplyError(res, 503, kErrorBusy, "The recognition did not finish in time.");
      break;
    case PictureStatus::kEngineFailed:
      ReplyError(res, 503, kErrorBusy, "The recognition engine failed; try again.");
      break;
  }
}

void ReplyLoad(const RecognitionQueue& queue, httplib::Response& res) {
  // Taken in a single call, so the three figures below belong to one reading of the queue.
  const RecognitionQueue::Load load = queue.Now();
  const AdmissionLimits& limits = queue.limits();
  Json::Value body(Json::objectValue);
  // The casts name JsonCpp's own integer types; a plain size_t or long long may fit several
  // constructors of Json::Value equally well.
  body["in_work"] = static_cast<Json::UInt64>(load.inWork);
  body["waiting"] = static_cast<Json::UInt64>(load.waiting);
  body["pixels"] = static_cast<Json::Int64>(load.pixels);
  body["limits"]["in_work"] = static_cast<Json::UInt64>(limits.inWork);
  body["limits"]["waiting"] = static_cast<Json::UInt64>(limits.waiting);
  body["limits"]["pixels"] = static_cast<Json::Int64>(limits.pixels);
  ReplyJson(res, 200, body);
}

}  // namespace

// httplib runs handlers on its worker threads, so several may use the same service and tokens at
// once.
void RegisterOcrRoutes(httplib::Server& server, RecognitionService& service, const TokenStore& tokens) {
  server.Get(kRecognitionLoadPath, [&service](const httplib::Request&, httplib::Response& res) {
    ReplyLoad(*service.queue, res);
  });
  server.Post(kGeneralTextPath,
              [&service, &tokens](const httplib::Request& req, httplib::Response& res) {
                HandleGeneralText(service, tokens, req, res);
              });
}
