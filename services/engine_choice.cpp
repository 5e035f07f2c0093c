#include "services/engine_choice.h"

#include <optional>
#include <stdexcept>

#include "services/recognition/ppocr_engine.h"
#include "services/recognition/ppocr_files.h"
#include "services/tesseract_engine.h"

std::unique_ptr<RecognitionEngine> StartEngine(const ServerOptions& options,
                                               std::size_t picturesAtOnce, std::string& note) {
  if (options.engine == EngineKind::kTesseract) {
    note = "Tesseract";
    return std::make_unique<TesseractEngine>(picturesAtOnce);
  }
  std::string why;
  std::optional<PpocrFiles> files = FindPpocrFiles(why);
  if (!files) {
    if (options.engine == EngineKind::kPpocr) throw std::runtime_error("--engine ppocr: " + why);
    note = "Tesseract (" + why + ")";
    return std::make_unique<TesseractEngine>(picturesAtOnce);
  }
  // The pictures at once follow --recognitions when given; else the engine's own share of the
  // cores and memory decides.
  std::optional<int> pictures;
  if (options.recognitions) pictures = static_cast<int>(*options.recognitions);
  const RecognitionBudget budget = MachineRecognitionBudget(pictures, options.recognitionThreads);
  try {
    auto engine = std::make_unique<PpocrEngine>(*files, budget);
    note = engine->Name() + " (pictures at once: " + std::to_string(budget.picturesInFlight) +
           ", threads each: " + std::to_string(budget.threadsPerPicture) + ")";
    return engine;
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("PP-OCR cannot start: ") + error.what());
  }
}
