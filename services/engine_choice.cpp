/*
 * Picks and constructs the recognition engine, trying PP-OCR first unless Tesseract was named.
 */
#include "services/engine_choice.h"

#include <stdexcept>

#include "services/ppocr_engine.h"
#include "services/ppocr_install.h"
#include "services/tesseract_engine.h"

std::unique_ptr<RecognitionEngine> StartEngine(std::optional<EngineKind> kind,
                                               std::size_t picturesAtOnce, std::string& note) {
  std::unique_ptr<RecognitionEngine> engine;
  // An empty kind also compares unequal to kTesseract, so leaving out the name tries PP-OCR too.
  if (kind != EngineKind::kTesseract) {
    std::string why;
    std::optional<PpocrInstall> install = FindPpocrWorker(why);
    if (install) {
      // One worker: it runs on every core itself.
      engine = std::make_unique<PpocrEngine>(*install, 1);
      note = engine->Name();
      return engine;
    }
    // Only an explicit request makes a missing worker an error; otherwise the reason goes into the
    // note.
    if (kind == EngineKind::kPpocr) throw std::runtime_error("--engine ppocr: " + why);
    note = "Tesseract (" + why + "; `npm ci --ignore-scripts` in that folder installs it)";
  } else {
    note = "Tesseract";
  }
  return std::make_unique<TesseractEngine>(picturesAtOnce);
}
