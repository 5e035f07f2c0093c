#pragma once
// PP-OCR (detector and recogniser on ONNX Runtime) through long-lived worker programs.
#include <filesystem>

#include "services/engine_pool.h"
#include "services/ppocr_worker.h"
#include "services/recognition_engine.h"

// Where the worker is: the node program and the worker script beside its packages.
struct PpocrInstall {
  std::filesystem::path node;
  std::filesystem::path script;
};

class PpocrEngine : public RecognitionEngine {
 public:
  // Starts count workers in parallel and waits until they are ready. Throws std::runtime_error
  // when one cannot be started.
  PpocrEngine(const PpocrInstall& install, std::size_t count);

  std::string Name() const override { return "PP-OCR"; }
  // A worker that fails the picture (ends, hangs, answers garbage) gives kEngineFailed, or
  // kTimedOut at the deadline; it is started anew for the next picture.
  RecognitionResult Recognize(std::shared_ptr<const std::string> picture, bool large,
                              std::chrono::steady_clock::time_point deadline) override;

 private:
  EnginePool<PpocrWorker> m_pool;
};
