#include "services/ppocr_engine.h"

#include <leptonica/allheaders.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <thread>

#include "services/light_on_dark.h"
#include "services/picture_decode.h"
#include "services/ppocr_answer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The detector works on sides that are multiples of this; the library letterboxes other sizes
// into them, which would move every box.
constexpr int kDetectorStep = 32;
constexpr std::chrono::seconds kStartTime{60};

int PaddedSide(int side) { return (side + kDetectorStep - 1) / kDetectorStep * kDetectorStep; }

std::string Base64(const l_uint8* bytes, std::size_t size) {
  std::string text(4 * ((size + 2) / 3), '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes,
                               static_cast<int>(size));
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

// The decoded picture as an uncompressed RGB TIFF in Base64 (the worker's decoder reads it with
// no work), padded with white to whole detector steps; empty when Leptonica fails.
std::string WorkerPicture(Pix* decoded) {
  PixPtr colour(pixConvertTo32(decoded));
  if (!colour) return {};
  pixSetSpp(colour.get(), 3);
  int width = pixGetWidth(colour.get()), height = pixGetHeight(colour.get());
  PixPtr padded(pixAddBorderGeneral(colour.get(), 0, PaddedSide(width) - width, 0,
                                    PaddedSide(height) - height, 0xffffff00));
  if (!padded) return {};
  l_uint8* bytes = nullptr;
  std::size_t size = 0;
  if (pixWriteMem(&bytes, &size, padded.get(), IFF_TIFF) != 0 || !bytes) return {};
  std::string text = Base64(bytes, size);
  lept_free(bytes);
  return text;
}

std::vector<std::unique_ptr<PpocrWorker>> StartWorkers(const PpocrInstall& install,
                                                       std::size_t count) {
  std::vector<std::unique_ptr<PpocrWorker>> workers;
  for (std::size_t i = 0; i < count; ++i) {
    workers.push_back(std::make_unique<PpocrWorker>(install.node, install.script));
  }
  std::vector<std::string> errors(count);
  {
    const Clock::time_point deadline = Clock::now() + kStartTime;
    std::vector<std::jthread> starters;
    for (std::size_t i = 0; i < count; ++i) {
      starters.emplace_back([&, i] { workers[i]->Start(deadline, errors[i]); });
    }
  }
  for (const std::string& error : errors) {
    if (!error.empty()) throw std::runtime_error(error + " (" + install.script.string() + ")");
  }
  return workers;
}

}  // namespace

PpocrEngine::PpocrEngine(const PpocrInstall& install, std::size_t count)
    : m_pool(StartWorkers(install, count)) {}

RecognitionResult PpocrEngine::Recognize(std::shared_ptr<const std::string> picture, bool large,
                                         Clock::time_point deadline) {
  RecognitionResult result;
  PixPtr decoded = DecodePicture(*picture);
  if (!decoded) return result;
  // Its recogniser reads light text on mid tones as it is; inverted, a title bar's window
  // buttons come back as marks.
  if (PixPtr lightened = WithDarkGroundInverted(decoded.get(), DarkGrounds::kBelowMiddle)) {
    decoded = std::move(lightened);
  }
  const int width = pixGetWidth(decoded.get()), height = pixGetHeight(decoded.get());
  std::string request = WorkerPicture(decoded.get());
  decoded.reset();
  result.status = PictureStatus::kEngineFailed;
  if (request.empty()) return result;
  auto worker = m_pool.Acquire(large, deadline);
  if (!worker) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  WorkerAnswer answer = (*worker)->Ask(request, deadline);
  if (answer.status == WorkerAnswer::Status::kTimedOut) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  if (answer.status != WorkerAnswer::Status::kAnswered) return result;
  std::optional<std::vector<TextLine>> lines = LinesOfWorkerAnswer(answer.body, width, height);
  if (!lines) return result;
  result.status = PictureStatus::kRecognised;
  result.lines = std::move(*lines);
  return result;
}
