#pragma once
// Text lines of a picture through one Tesseract engine.
#include <tesseract/baseapi.h>

#include <chrono>
#include <string>

#include "services/recognition/recognition_engine.h"

// Decodes the picture file bytes (PNG, JPEG, BMP, TIFF, GIF, PNM, WebP, JPEG 2000) and
// recognises its text lines, a line in pieces where a wide gap parts it; the engine stops at
// the deadline (kTimedOut). Clears the engine for its next picture. hangulWords, where given,
// reads again the words read without Hangul (HangulWords).
RecognitionResult RecognizeTextLines(tesseract::TessBaseAPI& engine, const std::string& picture,
                                     std::chrono::steady_clock::time_point deadline,
                                     tesseract::TessBaseAPI* hangulWords = nullptr);
