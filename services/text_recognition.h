#pragma once
// Text lines of a picture through one Tesseract engine.
#include <tesseract/baseapi.h>

#include <array>
#include <string>
#include <vector>

struct TextLine {
  std::string words;                      // UTF-8
  std::array<std::array<int, 2>, 4> box;  // corners clockwise from top left, pixels
  double confidence = 0;                  // 0 to 1
};

enum class PictureStatus { kRecognised, kUndecodable, kTooManyPixels };

struct RecognitionResult {
  PictureStatus status = PictureStatus::kUndecodable;
  std::vector<TextLine> lines;  // in reading order
};

// Pictures beyond this many pixels are refused before they are decoded.
inline constexpr long long kMaxPicturePixels = 40'000'000;

// Decodes the picture file bytes (PNG, JPEG, BMP, TIFF, ...) and recognises its text lines.
RecognitionResult RecognizeTextLines(tesseract::TessBaseAPI& engine, const std::string& picture);
