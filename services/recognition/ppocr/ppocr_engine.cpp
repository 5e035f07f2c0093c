#include "services/recognition/ppocr/ppocr_engine.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <optional>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "services/recognition/light_on_dark.h"
#include "services/recognition/picture_decode.h"
#include "services/recognition/ppocr/line_crops.h"
#include "services/recognition/ppocr/text_pieces.h"

namespace {

using Clock = std::chrono::steady_clock;

// The detector works on sides that are multiples of this.
constexpr int kDetectorStep = 32;
// The detector's time and memory grow with the pixels it looks at (a 4K picture takes it over a
// gigabyte): a picture larger than a 4K screen (a phone photo or a scan, never a screen, whose
// small text would be lost) is looked at scaled down to this many pixels, and its boxes scaled
// back; the recogniser reads the lines at full size.
constexpr double kLargestUnscaled = 3840.0 * 2160.0;
constexpr double kMostDetectorPixels = 2560.0 * 1440.0;
// Lines the recogniser is less sure of than this are left out: they are mostly not text.
constexpr double kLeastConfidence = 0.5;
// The C library raises its threshold for mapping buffers to the largest one freed so far, and
// with it the heap it keeps: the detector's buffers of a screen (tens of megabytes, of another
// size each picture) then stayed with the process, over 400 MB after 40 screens. Fixed at its
// usual top, larger buffers are mapped and given back, and the heap's top is trimmed.
constexpr int kMappedBufferBytes = 32 << 20;

int PaddedSide(int side) { return (side + kDetectorStep - 1) / kDetectorStep * kDetectorStep; }

// The picture as BGR, padded with white to whole detector steps (stretched instead, every box
// would move); empty when Leptonica fails.
cv::Mat PaddedPicture(Pix* picture) {
  PixPtr colour(pixConvertTo32(picture));
  if (!colour) return {};
  const int width = pixGetWidth(colour.get()), height = pixGetHeight(colour.get());
  cv::Mat padded(PaddedSide(height), PaddedSide(width), CV_8UC3, cv::Scalar(255, 255, 255));
  const l_uint32* data = pixGetData(colour.get());
  const int words = pixGetWpl(colour.get());
  for (int y = 0; y < height; ++y) {
    const l_uint32* line = data + std::size_t(y) * words;
    cv::Vec3b* row = padded.ptr<cv::Vec3b>(y);
    for (int x = 0; x < width; ++x) {
      row[x] = {static_cast<uchar>(line[x] >> L_BLUE_SHIFT),
                static_cast<uchar>(line[x] >> L_GREEN_SHIFT),
                static_cast<uchar>(line[x] >> L_RED_SHIFT)};
    }
  }
  return padded;
}

// The picture the detector looks at: picture itself, or a copy scaled down to
// kMostDetectorPixels, each side stretched on its own to whole steps.
cv::Mat DetectorInput(const cv::Mat& picture) {
  const double pixels = double(picture.cols) * picture.rows;
  if (pixels <= kLargestUnscaled) return picture;
  const double scale = std::sqrt(kMostDetectorPixels / pixels);
  const auto side = [&](int length) {
    return std::max(kDetectorStep,
                    static_cast<int>(length * scale / kDetectorStep) * kDetectorStep);
  };
  cv::Mat scaled;
  cv::resize(picture, scaled, {side(picture.cols), side(picture.rows)}, 0, 0, cv::INTER_AREA);
  return scaled;
}

TextLine LineOf(const LineCrop& crop, DecodedLine read, int width, int height) {
  TextLine line{.words = std::move(read.text), .box = {}, .confidence = read.confidence};
  for (std::size_t i = 0; i < 4; ++i) {
    line.box[i] = {std::clamp(crop.box[i].x, 0, width), std::clamp(crop.box[i].y, 0, height)};
  }
  return line;
}

// Gives the memory of the picture's buffers back to the system: each run's are of another size
// and the allocator would keep them.
struct TrimAfter {
  ~TrimAfter() { malloc_trim(0); }
};

}  // namespace

PpocrEngine::PpocrEngine(const PpocrFiles& files, RecognitionBudget budget)
    : m_models(files), m_budget(budget), m_detectors([&] {
        std::vector<std::unique_ptr<PpocrModels::Detector>> detectors;
        for (int i = 0; i < budget.picturesInFlight; ++i) {
          detectors.push_back(m_models.NewDetector(budget.threadsPerPicture));
        }
        return detectors;
      }()) {
  mallopt(M_MMAP_THRESHOLD, kMappedBufferBytes);
}

RecognitionResult PpocrEngine::Recognize(std::shared_ptr<const std::string> picture, bool large,
                                         Clock::time_point deadline) {
  RecognitionResult result;
  // One large picture at a time: its decoded copies and the detector's layers take most of
  // the memory a picture may have.
  std::unique_lock largeTurn(m_largeTurn, std::defer_lock);
  if (large && !largeTurn.try_lock_until(deadline)) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  // The picture is decoded only once it has its place: waiting pictures take no memory.
  auto detector = m_detectors.Acquire(large, deadline);
  if (!detector) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  TrimAfter trim;
  PixPtr decoded = DecodePicture(*picture);
  if (!decoded) return result;
  // Its recogniser reads light text on mid tones as it is; inverted, a title bar's window
  // buttons come back as marks.
  if (PixPtr lightened = WithDarkGroundInverted(decoded.get(), DarkGrounds::kBelowMiddle)) {
    decoded = std::move(lightened);
  }
  const int width = pixGetWidth(decoded.get()), height = pixGetHeight(decoded.get());
  result.status = PictureStatus::kEngineFailed;
  const cv::Mat padded = PaddedPicture(decoded.get());
  decoded.reset();
  if (padded.empty()) return result;
  std::optional<std::vector<TextPiece>> pieces;
  std::vector<LineCrop> crops;
  try {
    pieces = TextPieces((*detector)->TextMap(DetectorInput(padded)), padded, kMostPiecesPerPicture);
    if (pieces) crops = LineCrops(padded, std::move(*pieces));
  } catch (const std::exception&) {
    return result;
  }
  if (!pieces || crops.size() > kMostLinesPerPicture) {
    result.status = PictureStatus::kTooManyLines;
    return result;
  }
  // The widest lines first, so the picture's threads end together.
  std::vector<std::size_t> order(crops.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return crops[a].image.cols > crops[b].image.cols;
  });
  std::vector<std::optional<DecodedLine>> read(crops.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false}, late{false};
  const auto readLines = [&] {
    for (std::size_t i; (i = next++) < order.size() && !failed;) {
      if (Clock::now() > deadline) {
        late = true;
        return;
      }
      try {
        read[order[i]] = m_models.ReadLine(crops[order[i]].image);
      } catch (const std::exception&) {
        failed = true;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    const int threads = std::min<int>(m_budget.threadsPerPicture, static_cast<int>(crops.size()));
    for (int i = 1; i < threads; ++i) helpers.emplace_back(readLines);
    readLines();
  }
  if (failed) return result;
  if (late) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  result.status = PictureStatus::kRecognised;
  for (std::size_t i = 0; i < crops.size(); ++i) {
    if (read[i]->text.empty() || read[i]->confidence < kLeastConfidence) continue;
    result.lines.push_back(LineOf(crops[i], std::move(*read[i]), width, height));
  }
  return result;
}
