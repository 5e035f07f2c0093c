#pragma once
// PP-OCR in the server process: a few pictures at once, each on a few threads; the detector
// finds the lines and the recogniser reads them in parallel.
#include <mutex>

#include "services/recognition/engine_pool.h"
#include "services/recognition/ppocr/ppocr_files.h"
#include "services/recognition/ppocr/ppocr_models.h"
#include "services/recognition/ppocr/recognition_budget.h"
#include "services/recognition/recognition_engine.h"

// A picture with more pieces of text or lines than these is noise, or not a picture of text: it
// is not read. A dense page of small print has a few thousand pieces (its words) and lines.
inline constexpr std::size_t kMostPiecesPerPicture = 20000;
inline constexpr std::size_t kMostLinesPerPicture = 4000;

class PpocrEngine : public RecognitionEngine {
 public:
  // Throws Ort::Exception or std::runtime_error when the models cannot be loaded.
  PpocrEngine(const PpocrFiles& files, RecognitionBudget budget);

  std::string Name() const override { return "PP-OCR"; }
  std::size_t PicturesAtOnce() const override {
    return static_cast<std::size_t>(m_budget.picturesInFlight);
  }
  // kTimedOut when no picture's place is free by the deadline or the lines are not read by it;
  // kTooManyLines past kMostPiecesPerPicture or kMostLinesPerPicture; kEngineFailed when the
  // runtime fails.
  RecognitionResult Recognize(std::shared_ptr<const std::string> picture, bool large,
                              std::chrono::steady_clock::time_point deadline) override;

 private:
  PpocrModels m_models;
  RecognitionBudget m_budget;
  EnginePool<PpocrModels::Detector> m_detectors;
  std::timed_mutex m_largeTurn;
};
