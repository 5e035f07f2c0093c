#pragma once
// Tesseract (chi_sim+eng unless told other languages) through its C++ API, with warm engines, one
// per core.
#include <tesseract/baseapi.h>

#include <string>
#include <utility>
#include <vector>

#include "services/recognition/engine_pool.h"
#include "services/recognition/recognition_engine.h"

inline constexpr char kOcrLanguages[] = "chi_sim+eng";

// Tesseract variables set as each engine loads, so that every one of its languages has them.
using TesseractSettings = std::vector<std::pair<std::string, std::string>>;

// One picture's engines: its languages for the page, and where given the Hangul model alone for
// the words they read without Hangul.
struct TesseractReader {
  std::unique_ptr<tesseract::TessBaseAPI> page;
  std::unique_ptr<tesseract::TessBaseAPI> hangulWords;
};

class TesseractEngine : public RecognitionEngine {
 public:
  // Loads count engines in parallel; hangulWords: the Hangul model that reads again the words the
  // languages read without Hangul, or none. Throws std::runtime_error when one fails.
  explicit TesseractEngine(std::size_t count, const std::string& languages = kOcrLanguages,
                           tesseract::PageSegMode layout = tesseract::PSM_AUTO,
                           const TesseractSettings& settings = {}, const std::string& hangulWords = {});

  std::string Name() const override { return "Tesseract"; }
  std::size_t PicturesAtOnce() const override { return m_pool.size(); }
  // Tesseract checks the deadline only while it reads words, not while it lays out the page, so
  // the request stops waiting at the deadline and the engine returns to the pool once Tesseract
  // gives up.
  RecognitionResult Recognize(std::shared_ptr<const std::string> picture, bool large,
                              std::chrono::steady_clock::time_point deadline) override;

 private:
  EnginePool<TesseractReader> m_pool;
};
