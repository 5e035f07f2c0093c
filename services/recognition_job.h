#pragma once
// One recognition answered by its deadline. Tesseract checks the deadline only while it reads
// words, not while it lays out the page, so the request stops waiting at the deadline and the
// engine returns to the pool once Tesseract gives up.
#include <chrono>
#include <memory>
#include <string>

#include "services/ocr_engine_pool.h"
#include "services/text_recognition.h"

// kTimedOut when no engine is free for the picture or the recognition does not end in time.
RecognitionResult RecognizeInTime(OcrEnginePool& engines,
                                  std::shared_ptr<const std::string> picture, bool large,
                                  std::chrono::steady_clock::time_point deadline);
