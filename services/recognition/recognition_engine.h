#pragma once
// What a recognition engine gives for one picture, and the interface both engines serve.
#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct TextLine {
  std::string words;                      // UTF-8
  std::array<std::array<int, 2>, 4> box;  // corners clockwise from top left, pixels
  double confidence = 0;                  // 0 to 1
};

// kTooManyLines: the picture holds more lines than the engine reads of one picture (noise).
enum class PictureStatus {
  kRecognised,
  kUndecodable,
  kTooManyPixels,
  kTooManyLines,
  kTimedOut,
  kEngineFailed
};

struct RecognitionResult {
  PictureStatus status = PictureStatus::kUndecodable;
  std::vector<TextLine> lines;
};

// Pictures beyond this many pixels are refused before they are decoded.
inline constexpr long long kMaxPicturePixels = 40'000'000;

class RecognitionEngine {
 public:
  virtual ~RecognitionEngine() = default;
  // "PP-OCR" or "Tesseract", for the server's start message.
  virtual std::string Name() const = 0;
  // How many pictures it recognises at once; the server gives it no more, so that none waits
  // inside it while its deadline runs.
  virtual std::size_t PicturesAtOnce() const { return 1; }
  // The text lines of the picture file bytes, in the engine's own order; kTimedOut when no
  // engine is free for the picture or it is not recognised by the deadline (counted from when
  // its work starts). large: the picture has more than kLargePicturePixels.
  virtual RecognitionResult Recognize(std::shared_ptr<const std::string> picture, bool large,
                                      std::chrono::steady_clock::time_point deadline) = 0;
};
