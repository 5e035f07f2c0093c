#include "services/engine_choice.h"

#include <stdexcept>

#include "services/engine_pool.h"
#include "services/recognition/ppocr_engine.h"
#include "services/recognition/ppocr_files.h"
#include "services/tesseract_engine.h"

std::unique_ptr<RecognitionEngine> StartEngine(const ServerOptions& options, std::string& note) {
  if (options.engine == EngineKind::kTesseract) {
    note = "Tesseract";
    return std::make_unique<TesseractEngine>(DefaultEngineCount());
  }
  std::string why;
  std::optional<PpocrFiles> files = FindPpocrFiles(why);
  if (!files) {
    if (options.engine == EngineKind::kPpocr) throw std::runtime_error("--engine ppocr: " + why);
    note = "Tesseract (" + why + ")";
    return std::make_unique<TesseractEngine>(DefaultEngineCount());
  }
  const RecognitionBudget budget =
      MachineRecognitionBudget(options.recognitionPictures, options.recognitionThreads);
  try {
    auto engine = std::make_unique<PpocrEngine>(*files, budget);
    note = engine->Name() + " (pictures at once: " + std::to_string(budget.picturesInFlight) +
           ", threads each: " + std::to_string(budget.threadsPerPicture) + ")";
    return engine;
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("PP-OCR cannot start: ") + error.what());
  }
}
