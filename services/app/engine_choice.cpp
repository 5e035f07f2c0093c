/*
 * Turns the server options into a ready recognition engine and into admission limits. StartEngine
 * falls back to Tesseract when the PP-OCR files are not found and no engine was named. Once they
 * are found, a failing start is an error and not a reason to fall back.
 */
#include "services/app/engine_choice.h"

#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "services/recognition/engine_pool.h"
#include "services/recognition/ppocr/ppocr_engine.h"
#include "services/recognition/ppocr/ppocr_files.h"
#include "services/recognition/tesseract_engine.h"

std::unique_ptr<RecognitionEngine> StartEngine(const ServerOptions& options,
                                               std::size_t picturesAtOnce, std::string& note) {
  if (options.engine == EngineKind::kTesseract) {
    note = "Tesseract";
    return std::make_unique<TesseractEngine>(picturesAtOnce);
  }
  std::string why;
  std::optional<PpocrFiles> files = FindPpocrFiles(why);
  if (!files) {
    // Someone who asked for ppocr by name gets an error here instead of a different engine.
    if (options.engine == EngineKind::kPpocr) throw std::runtime_error("--engine ppocr: " + why);
    note = "Tesseract (" + why + ")";
    return std::make_unique<TesseractEngine>(picturesAtOnce);
  }
  // The pictures at once follow --recognitions when given; else the engine's own share of the
  // cores and memory decides.
  std::optional<int> pictures;
  // Left empty without the option, so the budget can tell "not given" from a number. The parser's
  // limit of 1024 makes the cast to int lossless.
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

// sysconf gives -1 for a value it can't tell; memory then counts as 0. Replacing inWork leaves
// waiting as derived from the default engine count, not from --recognitions.
AdmissionLimits ChosenAdmissionLimits(const ServerOptions& options) {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const long long memory = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : 0;
  AdmissionLimits limits = MachineAdmissionLimits(DefaultEngineCount(), memory);
  if (options.recognitions) limits.inWork = *options.recognitions;
  if (options.queueLength) limits.waiting = *options.queueLength;
  if (options.queueMegapixels) limits.pixels = *options.queueMegapixels * 1'000'000;
  return limits;
}
