#pragma once
// Text lines of a picture through one Tesseract engine.
#include <tesseract/baseapi.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

struct TextLine {
  std::string words;                      // UTF-8
  std::array<std::array<int, 2>, 4> box;  // corners clockwise from top left, pixels
  double confidence = 0;                  // 0 to 1
};

enum class PictureStatus { kRecognised, kUndecodable, kTooManyPixels, kTimedOut };

struct RecognitionResult {
  PictureStatus status = PictureStatus::kUndecodable;
  std::vector<TextLine> lines;  // in reading order
};

// Pictures beyond this many pixels are refused before they are decoded.
inline constexpr long long kMaxPicturePixels = 40'000'000;

// Decodes the picture file bytes (PNG, JPEG, BMP, TIFF, GIF, PNM, WebP, JPEG 2000) and
// recognises its text lines; the engine stops at the deadline (kTimedOut).
RecognitionResult RecognizeTextLines(tesseract::TessBaseAPI& engine, const std::string& picture,
                                     std::chrono::steady_clock::time_point deadline);
